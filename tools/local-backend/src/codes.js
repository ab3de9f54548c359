// Pending e-mail codes of sign-up and password reset, one per address and
// kind, kept in memory until used or expired. No mail leaves this machine:
// tests (and a developer) read the last code through the test-control surface.
import { sixDigitCode } from "./passwords.js";

export function codeStore({ settings, clock = () => Date.now() }) {
  const pending = new Map();
  let last = null;
  const key = (email, type) => `${type}:${email}`;

  return {
    issue(email, type, extra = {}) {
      const code = sixDigitCode();
      pending.set(key(email, type), { code, extra, expiresAt: clock() + settings.codeSeconds * 1000 });
      last = { email, type, code };
      return code;
    },
    /** Takes the pending entry when the code matches and is fresh; a used code is gone. */
    take(email, type, code) {
      const entry = pending.get(key(email, type));
      if (!entry || entry.expiresAt < clock() || entry.code !== code) return null;
      pending.delete(key(email, type));
      return entry.extra;
    },
    last(email) {
      if (!last || (email && last.email !== email)) return null;
      return last;
    },
    clear() {
      pending.clear();
      last = null;
    },
  };
}
