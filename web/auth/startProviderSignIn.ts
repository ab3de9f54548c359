// Google or Apple sign-in: the backend's authorisation address is asked first
// and, when it offers the provider, opened in the system browser; the tokens
// come back later through a nemba URL.
import { providerSignIn } from "../common/session/pendingFlow";
import { opener } from "../shell/native";
import { providerSignInAddress, type SignInProvider } from "./authApi";
import { askAuthorize } from "./authorizeAnswer";
import { failureMessage } from "./failureMessage";

const providerName = (provider: string) => `${provider.charAt(0).toUpperCase()}${provider.slice(1)}`;

/** Returns the text to show when the sign-in could not start, or null once the browser was asked to open. */
export async function startProviderSignIn(provider: SignInProvider): Promise<string | null> {
  try {
    const { data: url, error: failure } = await providerSignInAddress(provider);
    if (failure || !url) return failureMessage(failure, "Failed to start login");
    const answer = await askAuthorize(url);
    if (answer.kind === "not-set-up") return `This build has no ${providerName(provider)} sign-in set up.`;
    if (answer.kind === "refused") return answer.message;
    providerSignIn.begin();
    // A browser that does not open is not reported.
    void opener.openUrl(url).catch(() => undefined);
    return null;
  } catch (failure) {
    return failureMessage(failure, "Failed to start login");
  }
}
