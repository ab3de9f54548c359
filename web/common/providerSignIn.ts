// Whether a sign-in through the system browser, started from this program,
// is waiting for its "nemba" URL. Session tokens in an incoming URL are
// taken only then, so no other page can sign the user into another account.
const WAIT_MS = 5 * 60 * 1000;
let startedAt: number | null = null;

export const providerSignIn = {
  begin(now = Date.now()) {
    startedAt = now;
  },
  isWaiting(now = Date.now()): boolean {
    return startedAt !== null && now - startedAt >= 0 && now - startedAt <= WAIT_MS;
  },
  end() {
    startedAt = null;
  },
};
