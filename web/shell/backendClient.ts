// The one client of the hosted backend. It belongs to the main window: each
// small window would otherwise refresh the shared stored session on its own.
import { createClient } from "@supabase/supabase-js";
import { backendKey, backendUrl } from "./config";
import { currentWindowKind } from "./windowKind";

if (currentWindowKind() !== "main") {
  throw new Error("[backend] the backend client is created in the main window only");
}

export const backendClient = createClient(backendUrl, backendKey, {
  auth: { autoRefreshToken: true, persistSession: true, detectSessionInUrl: true },
});
