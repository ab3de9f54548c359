// Who is calling: every request carries the public key in "apikey"; a user's
// requests also carry "Authorization: Bearer <access token>".
import { HttpError } from "./http.js";
import { verifyJwt } from "./jwt.js";
import { ACCOUNT_GONE } from "./postgres-errors.js";

export function bearerToken(req) {
  const header = req.headers.authorization ?? "";
  const match = /^Bearer\s+(.+)$/i.exec(header);
  return match ? match[1].trim() : null;
}

export function requireApiKey(req, settings) {
  const key = req.headers.apikey ?? new URL(req.url, "http://x").searchParams.get("apikey");
  if (key !== settings.publicKey) {
    throw new HttpError(401, {
      message: "Invalid API key",
      hint: "Double check your Supabase `anon` or `service_role` API key.",
    });
  }
}

/**
 * The caller a token names: { userId, claims } for a valid user token,
 * { userId: null } for none or the public key alone, { error, expired } otherwise.
 */
function callerOfToken(token, settings) {
  if (!token || token === settings.publicKey) return { userId: null, claims: null };
  const result = verifyJwt(token, settings.jwtSecret);
  if (result.error) return { error: result.error, expired: Boolean(result.expired) };
  return { userId: result.claims.sub, claims: result.claims };
}

/**
 * The caller a token names, as callerOfToken returns it, while the token's
 * session lives: a session that ended (sign-out, a password reset, a reused
 * refresh token, a deleted account) ends its access tokens with it.
 */
export async function liveCallerOfToken(token, { settings, sessions }) {
  const caller = callerOfToken(token, settings);
  if (caller.error || !caller.userId) return caller;
  if (await sessions.isLive(caller.claims.session_id)) return caller;
  // A deleted account ended its sessions too: say which, so the program asks for a new sign-in.
  const error = (await sessions.accountExists(caller.userId)) ? SESSION_ENDED : ACCOUNT_GONE;
  return { error, expired: false };
}

const SESSION_ENDED = "Session from session_id claim in JWT does not exist";

/**
 * The caller of a request; a bad token, or one whose session ended, is
 * answered 401. `apiKey: false` is for callers that send only their session
 * (the chat stream does).
 */
export async function identifyCaller(req, { settings, sessions }, { apiKey = true } = {}) {
  if (apiKey || !bearerToken(req)) requireApiKey(req, settings);
  const caller = await liveCallerOfToken(bearerToken(req), { settings, sessions });
  if (caller.error)
    throw new HttpError(401, {
      code: caller.expired ? "PGRST303" : "PGRST301",
      details: null,
      hint: null,
      message: caller.error,
    });
  return caller;
}
