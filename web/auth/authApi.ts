// The one module of the sign-in screen that talks to the backend. Everything
// here goes before anyone is signed in: the password sign-in and the
// provider's authorisation address through the backend client, fetched on
// the first call so that the screen is drawn without the client's library,
// and the e-mail code functions with the public key alone.
import { type Result, settle } from "../common/server/result";
import { functionRequest } from "../shell/authorisedRequest";
import { loadBackend } from "../shell/backendLoader";
import { desktopCallbackUrl } from "../shell/config";

export type SignInProvider = "google" | "apple";

/** Signs in with e-mail and password; the failure the backend gave, or null. */
export async function signInWithPassword(email: string, password: string): Promise<Error | null> {
  const { getBackendClient } = await loadBackend();
  const { error } = await getBackendClient().auth.signInWithPassword({ email, password });
  return error;
}

/** The address of the provider's sign-in in the system browser (null when none was answered); the tokens come back as a "nemba" URL. */
export function providerSignInAddress(provider: SignInProvider): Promise<Result<string | null>> {
  return settle(async () => {
    const { getBackendClient } = await loadBackend();
    const { data, error } = await getBackendClient().auth.signInWithOAuth({
      provider,
      options: {
        redirectTo: desktopCallbackUrl,
        skipBrowserRedirect: true,
        queryParams: { prompt: "select_account" },
      },
    });
    if (error) throw error;
    return data?.url ?? null;
  });
}

/** A refusal carries the body's "error", else "Request failed"; a body that is not JSON, the parse error. */
export function callCodeFunction(
  name: "auth-send-otp" | "auth-verify-otp",
  body: Record<string, string>,
): Promise<Result<null>> {
  return settle(async () => {
    const response = await functionRequest(name, "publicKey", { method: "POST", body });
    const data: unknown = await response.json();
    if (!response.ok) {
      const error = (data as { error?: unknown } | null)?.error;
      throw new Error(typeof error === "string" && error ? error : "Request failed");
    }
    return null;
  });
}
