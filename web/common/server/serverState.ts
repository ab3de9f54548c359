// How the web UI keeps what it read from the backend: one TanStack Query cache
// with these defaults. The backend client's fetch already tries a failed
// request again (fetchWithRetry), so the cache does not add retries of its
// own; what a screen shows is read again when the window comes back into
// focus or the connection returns. The backend may be on this computer, so a
// read is sent even when the browser believes it is offline.
import { focusManager, QueryClient } from "@tanstack/react-query";
import type { Result } from "./result";

/**
 * The library hears only the page's visibility, which a desktop window
 * keeps while another program has the focus: the window's own "focus" is
 * what says the user came back to it.
 */
function hearWindowFocus(): void {
  focusManager.setEventListener((focused) => {
    const listener = () => focused();
    window.addEventListener("visibilitychange", listener);
    window.addEventListener("focus", listener);
    return () => {
      window.removeEventListener("visibilitychange", listener);
      window.removeEventListener("focus", listener);
    };
  });
}

export function newQueryClient(): QueryClient {
  hearWindowFocus();
  return new QueryClient({
    defaultOptions: {
      queries: { retry: false, networkMode: "always", refetchOnWindowFocus: true, refetchOnReconnect: true },
      mutations: { retry: false, networkMode: "always" },
    },
  });
}

/**
 * Forgets everything read for the user before: what no screen shows goes, and
 * what one shows goes back to loading and is read again, for the user now
 * signed in, so not one frame of the earlier user's rows stays on screen.
 */
export function forgetUser(client: QueryClient): void {
  client.getMutationCache().clear();
  client.removeQueries({ type: "inactive" });
  void client.resetQueries();
}

/** A service's result as a query wants it: its data, or its failure thrown. */
export async function dataOf<T>(result: Promise<Result<T>>): Promise<T> {
  const { data, error } = await result;
  if (error) throw error;
  return data as T;
}
