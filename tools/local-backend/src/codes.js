// Pending e-mail codes of sign-up and password reset, one per address and
// kind, kept in memory until used, expired or guessed wrong too often. No
// mail leaves this machine: each code is handed to `announce` (the console,
// as one line with the address and the code only) or, in tests, read from
// the test-control surface.
import { sixDigitCode } from "./passwords.js";

const WHAT = { signup: "sign-up", reset_password: "password-reset" };

export function codeStore({ settings, announce = null, clock = () => Date.now() }) {
  const pending = new Map();
  let last = null;
  const key = (email, type) => `${type}:${email}`;

  return {
    issue(email, type, extra = {}) {
      const code = sixDigitCode();
      pending.set(key(email, type), { code, extra, wrong: 0, expiresAt: clock() + settings.codeSeconds * 1000 });
      last = { email, type, code };
      announce?.(`[local-backend] ${WHAT[type] ?? type} code for ${email.replace(/\p{Cc}/gu, "?")}: ${code}`);
      return code;
    },
    /**
     * Takes the pending entry when the code matches and is fresh; a used code
     * is gone, and so is a code after settings.codeAttempts wrong guesses.
     */
    take(email, type, code) {
      const entry = pending.get(key(email, type));
      if (!entry) return null;
      if (entry.expiresAt < clock()) {
        pending.delete(key(email, type));
        return null;
      }
      if (entry.code !== code) {
        entry.wrong += 1;
        if (entry.wrong >= settings.codeAttempts) pending.delete(key(email, type));
        return null;
      }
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
