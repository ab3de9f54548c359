// The one client of the hosted backend. It belongs to the main window: each
// small window would otherwise refresh the shared stored session on its own.
// It is made on first use, so merely importing code that uses it makes
// nothing; in any other window that first use fails.
import { createClient, type Session, type SupabaseClient } from "@supabase/supabase-js";
import { backendKey, backendUrl } from "./config";
import { currentWindowKind } from "./windowKind";

export type BackendClient = SupabaseClient;

let client: BackendClient | null = null;

// The client library's own default key for this backend address, named here
// so that the kept session can be read without asking the backend.
const SESSION_STORAGE_KEY = `sb-${new URL(backendUrl).hostname.split(".")[0]}-auth-token`;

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

/** The signed-in user's id from the stored session (no request), or null. */
export async function signedInUserId(): Promise<string | null> {
  const { data } = await getBackendClient().auth.getSession();
  return data.session?.user?.id ?? null;
}

/**
 * Fails unless a request now goes out with the user's own token. Without one
 * (an expired session whose refresh got no answer) the client library sends
 * the public key alone, and the backend answers as nobody: no rows, as if the
 * user had no notes.
 */
export async function requireUserSession(): Promise<void> {
  if (!(await signedInUserId())) throw new Error("Not signed in: the session could not be refreshed.");
}

/**
 * The session kept in browser storage, as it was stored (its access token may
 * have expired), or null. For a start without the backend: the client
 * library answers no session when it cannot refresh an expired one, though it
 * keeps it for the next try.
 */
export function storedSession(): Session | null {
  try {
    const kept = JSON.parse(localStorage.getItem(SESSION_STORAGE_KEY) ?? "null") as Partial<Session> | null;
    return kept?.access_token && kept.refresh_token && kept.user?.id ? (kept as Session) : null;
  } catch {
    return null;
  }
}
