// What a service returns: its data and its failure, one of them null, as the
// backend client returns them. A service does not throw for a failure; its caller
// decides how the screen shows it. A read whose failure no caller shows (a
// default stands in for what could not be read) returns its value alone.
import { asError } from "./asError";

export type Result<T> = { data: T; error: null } | { data: null; error: Error };

export const succeeded = <T>(data: T): Result<T> => ({ data, error: null });

/** The result of a step that has nothing to give back. */
export const DONE: Result<null> = { data: null, error: null };

/** A failure the backend reported, as an error that keeps its code, so that a unique clash ("23505") can be told from other failures. */
export class BackendError extends Error {
  readonly code: string | null;

  constructor(reported: { message?: string; code?: string } | null | undefined, fallback = "Request failed") {
    super(reported?.message || fallback);
    this.name = "BackendError";
    this.code = reported?.code ?? null;
  }
}

type Reported = { message?: string; code?: string };

/**
 * Whatever failed, as an Error: an Error as it is, the backend's reported failure as a `BackendError`.
 * @internal
 */
export function toError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  if (failure && typeof failure === "object" && "message" in failure) return new BackendError(failure as Reported);
  return asError(failure);
}

export function failedWith(failure: unknown): { data: null; error: Error } {
  return { data: null, error: toError(failure) };
}

/** The result of a write: done, or the backend's reported failure. */
export function written(reported: Reported | null | undefined): Result<null> {
  return reported ? failedWith(reported) : DONE;
}

/** Throws the backend's reported failure; for the steps of a service run through `settle`. */
export function throwIfFailed(reported: Reported | null | undefined): void {
  if (reported) throw new BackendError(reported);
}

/** Runs a service's steps; what they throw becomes the result's error. */
export async function settle<T>(steps: () => Promise<T>): Promise<Result<T>> {
  try {
    return succeeded(await steps());
  } catch (failure) {
    return failedWith(failure);
  }
}

/** The failure's own text, else the fallback. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
