// Whether a sign-in through the system browser, started from this program,
// is waiting for its "nemba" URL. Session tokens in an incoming URL are
// taken only then, so no other page can sign the user into another account.
const WAIT_MS = 5 * 60 * 1000;
let startedAt: number | null = null;

/** "waiting" while a sign-in started here may still finish; "too-late" once its time is up. */
export type ProviderSignInState = "none" | "waiting" | "too-late";

/** What the sign-in screen says when the browser comes back after the sign-in's time is up. */
export const SIGN_IN_TOO_LATE = "The sign-in took too long. Please try again.";

export const providerSignIn = {
  begin(now = Date.now()) {
    startedAt = now;
  },
  state(now = Date.now()): ProviderSignInState {
    if (startedAt === null) return "none";
    return now - startedAt >= 0 && now - startedAt <= WAIT_MS ? "waiting" : "too-late";
  },
  end() {
    startedAt = null;
  },
};
