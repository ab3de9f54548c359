// The one client of the hosted backend. It belongs to the main window: each
// small window would otherwise refresh the shared stored session on its own.
// It is made on first use, so merely importing code that uses it makes
// nothing; in any other window that first use fails.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { backendKey, backendUrl } from "./config";
import { RealtimeClient as DeferredRealtime } from "./deferredRealtime";
import { SESSION_STORAGE_KEY } from "./storedSession";
import { currentWindowKind } from "./windowKind";

export { isAuthRetryableFetchError } from "@supabase/supabase-js";
export { storedSession } from "./storedSession";

export type BackendClient = SupabaseClient;

let client: BackendClient | null = null;

export function getBackendClient(): BackendClient {
  if (client) return client;
  if (currentWindowKind() !== "main") {
    throw new Error("[backend] the backend client is created in the main window only");
  }
  client = createClient(backendUrl, backendKey, {
    auth: { autoRefreshToken: true, persistSession: true, detectSessionInUrl: true, storageKey: SESSION_STORAGE_KEY },
  });
  return client;
}

/**
 * Null when realtime channels can be made now; else the wait until the
 * realtime code has arrived (it is fetched on the first call). The build
 * leaves realtime out of the client's first load.
 */
export function realtimeReady(): Promise<void> | null {
  const realtime: unknown = getBackendClient().realtime;
  if (!(realtime instanceof DeferredRealtime) || realtime.loaded) return null;
  return realtime.load().then(() => undefined);
}

/** The signed-in user's id from the stored session (no request), or null. */
export async function signedInUserId(): Promise<string | null> {
  const { data } = await getBackendClient().auth.getSession();
  return data.session?.user?.id ?? null;
}

/**
 * Fails unless a request now goes out with the user's own token. Without one
 * (an expired session whose refresh got no reply) the client library sends
 * the public key alone, and the backend replies as nobody: no rows, as if the
 * user had no notes.
 */
export async function requireUserSession(): Promise<void> {
  if (!(await signedInUserId())) throw new Error("Not signed in: the session could not be refreshed.");
}
