// Pending e-mail codes of sign-up and password reset, one per address and
// kind, kept in memory until used, expired or guessed wrong too often. No
// mail leaves this machine: each code is handed to `announce` (the console,
// as one line with the address and the code only) or, in tests, read from
// the test-control surface.
//
// Every caller reaches this backend from 127.0.0.1, so the limits are kept
// per address, never per client: how often codes are sent to it, and how
// many wrong guesses were made against it. Wrong guesses are counted across
// codes, so asking for a new code brings no fresh guesses, and a lock-out
// lasts its time whatever codes are sent meanwhile.
import { sixDigitCode } from "./passwords.js";

const WHAT = { signup: "sign-up", reset_password: "password-reset" };
const HOUR_MS = 3600 * 1000;
// Addresses whose limits are all spent or past are forgotten, so that a
// stream of made-up addresses holds no memory.
const SWEEP_EVERY = 256;

/** @internal */
export const TOO_SOON = (seconds) => `For security purposes, you can only request this after ${seconds} seconds.`;
/** @internal */
export const TOO_MANY_SENT = "Email rate limit exceeded";
/** @internal */
export const LOCKED_OUT = "Request rate limit reached";

export function codeStore({ settings, announce = null, clock = () => Date.now() }) {
  const pending = new Map();
  const addresses = new Map();
  let last = null;
  let touches = 0;
  const key = (email, type) => `${type}:${email}`;

  function limitsOf(email) {
    let limits = addresses.get(email);
    if (!limits) {
      limits = { sent: [], wrong: 0, lockedUntil: 0 };
      addresses.set(email, limits);
    }
    if (++touches % SWEEP_EVERY === 0) sweep();
    return limits;
  }

  function sweep() {
    const now = clock();
    for (const [email, limits] of addresses) {
      limits.sent = limits.sent.filter((at) => at > now - HOUR_MS);
      if (!limits.sent.length && limits.lockedUntil <= now && !limits.wrong) addresses.delete(email);
    }
    for (const [name, entry] of pending) if (entry.expiresAt < now) pending.delete(name);
  }

  const refusal = (message, retryAfterMs) => ({ message, retryAfter: Math.max(1, Math.ceil(retryAfterMs / 1000)) });

  return {
    /**
     * Counts a request for a code to this address, or refuses it: null, or
     * { message, retryAfter (seconds) }. Asked before anything is looked up,
     * so that the answer says nothing about whether the account exists.
     */
    admit(email) {
      const now = clock();
      const limits = limitsOf(email);
      limits.sent = limits.sent.filter((at) => at > now - HOUR_MS);
      const latest = limits.sent.at(-1);
      const interval = settings.codeIntervalSeconds * 1000;
      if (latest !== undefined && now - latest < interval) {
        const wait = interval - (now - latest);
        return refusal(TOO_SOON(Math.ceil(wait / 1000)), wait);
      }
      if (limits.sent.length >= settings.codesPerHour) return refusal(TOO_MANY_SENT, limits.sent[0] + HOUR_MS - now);
      limits.sent.push(now);
      return null;
    },
    issue(email, type, extra = {}) {
      const code = sixDigitCode();
      pending.set(key(email, type), { code, extra, expiresAt: clock() + settings.codeSeconds * 1000 });
      last = { email, type, code };
      announce?.(`[local-backend] ${WHAT[type] ?? type} code for ${email.replace(/\p{Cc}/gu, "?")}: ${code}`);
      return code;
    },
    /**
     * The address's lock-out: null, or { message, retryAfter } while
     * settings.codeAttempts wrong guesses keep it locked.
     */
    lockOut(email) {
      const limits = addresses.get(email);
      const now = clock();
      if (!limits || limits.lockedUntil <= now) return null;
      return refusal(LOCKED_OUT, limits.lockedUntil - now);
    },
    /**
     * Takes the pending entry when the code matches and is fresh. A used code
     * is gone; a wrong guess counts against the address, and the guess that
     * reaches settings.codeAttempts spends the pending code and locks the
     * address for settings.codeLockSeconds, during which no code is taken.
     */
    take(email, type, code) {
      const now = clock();
      const limits = limitsOf(email);
      if (limits.lockedUntil > now) return null;
      if (limits.lockedUntil) Object.assign(limits, { wrong: 0, lockedUntil: 0 });
      let entry = pending.get(key(email, type));
      if (entry && entry.expiresAt < now) {
        pending.delete(key(email, type));
        entry = null;
      }
      if (!entry) return null;
      if (entry.code === code) {
        pending.delete(key(email, type));
        limits.wrong = 0;
        return entry.extra;
      }
      limits.wrong += 1;
      if (limits.wrong >= settings.codeAttempts) {
        pending.delete(key(email, type));
        limits.lockedUntil = now + settings.codeLockSeconds * 1000;
      }
      return null;
    },
    last(email) {
      if (!last || (email && last.email !== email)) return null;
      return last;
    },
    clear() {
      pending.clear();
      addresses.clear();
      last = null;
    },
  };
}
