// A backend that cannot be reached at all is said to be so, in place of the
// browser's bare "Failed to fetch" or "Load failed": the sign-in screen says
// it for a failed sign-in, the notes screens for what they could not read.
export const SERVER_UNREACHABLE = "Can't reach the Nemba server. Check your internet connection and try again.";

/** A request that got no response at all: fetch's own failure, or the backend client's for it (status 0). */
export function isUnreachable(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  const { name, status } = (error ?? {}) as { name?: unknown; status?: unknown };
  return name === "AuthRetryableFetchError" && status === 0;
}
