// The one client of the hosted backend. It belongs to the main window: each
// small window would otherwise refresh the shared stored session on its own.
// It is made on first use, so merely importing code that uses it makes
// nothing; in any other window that first use fails.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { backendKey, backendUrl } from "./config";
import { currentWindowKind } from "./windowKind";

export type BackendClient = SupabaseClient;

let client: BackendClient | null = null;

export function getBackendClient(): BackendClient {
  if (client) return client;
  if (currentWindowKind() !== "main") {
    throw new Error("[backend] the backend client is created in the main window only");
  }
  client = createClient(backendUrl, backendKey, {
    auth: { autoRefreshToken: true, persistSession: true, detectSessionInUrl: true },
  });
  return client;
}

/** The signed-in user's id from the stored session (no request), or null. */
export async function signedInUserId(): Promise<string | null> {
  const { data } = await getBackendClient().auth.getSession();
  return data.session?.user?.id ?? null;
}
