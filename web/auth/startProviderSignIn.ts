// Google or Apple sign-in: the backend's authorisation address is asked first
// and, when it offers the provider, opened in the system browser; the tokens
// come back later through a nemba URL.
import { providerSignIn } from "../common/session/pendingFlow";
import { loadBackend } from "../shell/backendLoader";
import { desktopCallbackUrl } from "../shell/config";
import { opener } from "../shell/native";
import { askAuthorize } from "./authorizeAnswer";
import { failureMessage } from "./failureMessage";

export type SignInProvider = "google" | "apple";

const providerName = (provider: string) => `${provider.charAt(0).toUpperCase()}${provider.slice(1)}`;

/** Returns the text to show when the sign-in could not start, or null once the browser was asked to open. */
export async function startProviderSignIn(provider: SignInProvider): Promise<string | null> {
  try {
    const { getBackendClient } = await loadBackend();
    const { data, error: failure } = await getBackendClient().auth.signInWithOAuth({
      provider,
      options: {
        redirectTo: desktopCallbackUrl,
        skipBrowserRedirect: true,
        queryParams: { prompt: "select_account" },
      },
    });
    if (failure || !data?.url) return failureMessage(failure, "Failed to start login");
    const answer = await askAuthorize(data.url);
    if (answer.kind === "not-set-up") return `This build has no ${providerName(provider)} sign-in set up.`;
    if (answer.kind === "refused") return answer.message;
    providerSignIn.begin();
    // A browser that does not open is not reported.
    void opener.openUrl(data.url).catch(() => undefined);
    return null;
  } catch (failure) {
    return failureMessage(failure, "Failed to start login");
  }
}
