// The authentication interface under /auth/v1: password and refresh-token
// grants, the current user, and sign-out.
import { normalEmail } from "../addresses.js";
import { bearerToken, requireApiKey } from "../caller.js";
import { empty, HttpError, json, parseJson } from "../http.js";
import { verifyJwt } from "../jwt.js";
import { checkPassword } from "../passwords.js";
import { isPostgresError, postgresStatus } from "../postgres-errors.js";
import { publicUser } from "../sessions.js";

function authError(status, errorCode, message) {
  return new HttpError(status, { code: status, error_code: errorCode, msg: message });
}

export function authModule({ db, settings, sessions }) {
  async function currentClaims(req) {
    requireApiKey(req, settings);
    const token = bearerToken(req);
    if (!token || token === settings.publicKey)
      throw authError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const result = verifyJwt(token, settings.jwtSecret);
    if (result.error)
      throw authError(403, "bad_jwt", `invalid JWT: unable to parse or verify signature, ${result.error}`);
    if (!(await sessions.isLive(result.claims.session_id))) {
      throw authError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    }
    return result.claims;
  }

  async function token(req, ctx) {
    requireApiKey(req, settings);
    const grant = ctx.url.searchParams.get("grant_type");
    const body = parseJson(await ctx.body()) ?? {};
    if (grant === "password") {
      const email = normalEmail(body.email);
      const { rows } = await db.query("select * from auth.users where lower(email) = $1", [email]);
      const user = rows[0];
      if (!user || !(await checkPassword(body.password ?? "", user.encrypted_password))) {
        throw authError(400, "invalid_credentials", "Invalid login credentials");
      }
      if (!user.email_confirmed_at) throw authError(400, "email_not_confirmed", "Email not confirmed");
      return json(200, await sessions.start(user.id));
    }
    if (grant === "refresh_token") {
      if (!body.refresh_token) throw authError(400, "validation_failed", "Refresh Token is required");
      const result = await sessions.refresh(String(body.refresh_token));
      if (result.error) throw authError(400, result.error, result.message);
      return json(200, result.session);
    }
    throw authError(400, "unsupported_grant_type", "Unsupported grant type");
  }

  async function user(req) {
    const claims = await currentClaims(req);
    const { rows } = await db.query("select * from auth.users where id = $1", [claims.sub]);
    if (!rows[0]) throw authError(403, "user_not_found", "User from sub claim in JWT does not exist");
    return json(200, publicUser(rows[0]));
  }

  async function logout(req, ctx) {
    const claims = await currentClaims(req);
    await sessions.end(claims, ctx.url.searchParams.get("scope") ?? "global");
    return empty(204);
  }

  // Sign-in through Google or Apple needs the hosted backend; here no provider is set up.
  function authorize(req, ctx) {
    const provider = ctx.url.searchParams.get("provider") ?? "";
    throw authError(400, "validation_failed", `Unsupported provider: provider ${provider} is not enabled`);
  }

  // A value Postgres refuses (a NUL byte in an address) is answered as invalid input.
  const refusing = (handler) => async (req, ctx) => {
    try {
      return await handler(req, ctx);
    } catch (error) {
      if (isPostgresError(error)) throw authError(postgresStatus(error.code), "validation_failed", error.message);
      throw error;
    }
  };

  return [
    { methods: ["GET"], pattern: "/auth/v1/authorize", handler: authorize },
    { methods: ["POST"], pattern: "/auth/v1/token", handler: refusing(token) },
    { methods: ["GET"], pattern: "/auth/v1/user", handler: refusing(user) },
    { methods: ["POST"], pattern: "/auth/v1/logout", handler: refusing(logout) },
  ];
}
