// The session the backend client keeps in browser storage, read without the
// client (and without loading its library).
import type { Session } from "@supabase/supabase-js";
import { backendUrl } from "./config";

// The client library's own default key for this backend address, named here
// so that the kept session can be read without asking the backend.
export const SESSION_STORAGE_KEY = `sb-${new URL(backendUrl).hostname.split(".")[0]}-auth-token`;

/**
 * The session kept in browser storage, as it was stored (its access token may
 * have expired), or null. For a start without the backend: the client
 * library returns no session when it cannot refresh an expired one, though it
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
