// A failure the backend reported, as a thrown error that keeps its code, so
// that callers can tell a unique clash ("23505") from other failures.

export class BackendError extends Error {
  readonly code: string | null;

  constructor(reported: { message?: string; code?: string } | null | undefined, fallback = "Request failed") {
    super(reported?.message || fallback);
    this.name = "BackendError";
    this.code = reported?.code ?? null;
  }
}

/** Throws the backend's error when there is one. */
export function throwIfFailed(error: { message?: string; code?: string } | null | undefined): void {
  if (error) throw new BackendError(error);
}
