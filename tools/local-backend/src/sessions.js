// Sessions: access tokens (HS256 JWTs) and one-use refresh tokens, rotated
// at every refresh. Shared by the auth module, the functions and test control.
import { signJwt } from "./jwt.js";
import { digest, randomToken } from "./passwords.js";

export function publicUser(row) {
  const iso = (value) => (value ? new Date(value).toISOString() : null);
  return {
    id: row.id,
    aud: "authenticated",
    role: "authenticated",
    email: row.email,
    email_confirmed_at: iso(row.email_confirmed_at),
    confirmed_at: iso(row.email_confirmed_at),
    phone: "",
    last_sign_in_at: iso(row.last_sign_in_at),
    app_metadata: { provider: "email", providers: ["email"] },
    user_metadata: {},
    identities: [],
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
    is_anonymous: false,
  };
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function sessionStore({ db, settings, clock = () => Date.now() }) {
  // Told after sessions end, so that open realtime channels close at once.
  const endListeners = new Set();
  const ended = async () => {
    for (const listener of endListeners) await listener();
  };

  async function refreshTokenFor(sessionId, userId) {
    const token = randomToken();
    await db.query("insert into auth.refresh_tokens (token_digest, session_id, user_id) values ($1, $2, $3)", [
      digest(token),
      sessionId,
      userId,
    ]);
    return token;
  }

  function accessTokenFor(user, sessionId) {
    const now = Math.floor(clock() / 1000);
    const expiresAt = now + settings.accessTokenSeconds;
    const claims = {
      iss: "nemba-local-backend",
      aud: "authenticated",
      role: "authenticated",
      sub: user.id,
      email: user.email,
      session_id: sessionId,
      iat: now,
      exp: expiresAt,
    };
    return { token: signJwt(claims, settings.jwtSecret), expiresAt };
  }

  async function answer(userId, sessionId, refreshToken) {
    const { rows } = await db.query("select * from auth.users where id = $1", [userId]);
    const access = accessTokenFor(rows[0], sessionId);
    return {
      access_token: access.token,
      token_type: "bearer",
      expires_in: settings.accessTokenSeconds,
      expires_at: access.expiresAt,
      refresh_token: refreshToken,
      user: publicUser(rows[0]),
    };
  }

  return {
    /** Starts a new session for the user and returns it as the token endpoint answers it. */
    async start(userId) {
      await db.query("update auth.users set last_sign_in_at = now() where id = $1", [userId]);
      const { rows } = await db.query("insert into auth.sessions (user_id) values ($1) returning id", [userId]);
      const sessionId = rows[0].id;
      return answer(userId, sessionId, await refreshTokenFor(sessionId, userId));
    },

    /** Exchanges a refresh token once; reuse of a spent token ends its session. */
    async refresh(refreshToken) {
      const { rows } = await db.query("select * from auth.refresh_tokens where token_digest = $1", [
        digest(refreshToken),
      ]);
      const found = rows[0];
      if (!found)
        return { error: "refresh_token_not_found", message: "Invalid Refresh Token: Refresh Token Not Found" };
      if (found.revoked) {
        await db.query("delete from auth.sessions where id = $1", [found.session_id]);
        await ended();
        return { error: "refresh_token_already_used", message: "Invalid Refresh Token: Already Used" };
      }
      await db.query("update auth.refresh_tokens set revoked = true where token_digest = $1", [found.token_digest]);
      return {
        session: await answer(found.user_id, found.session_id, await refreshTokenFor(found.session_id, found.user_id)),
      };
    },

    /** True while the session a token names has not ended. */
    async isLive(sessionId) {
      if (typeof sessionId !== "string" || !UUID.test(sessionId)) return false;
      const { rows } = await db.query("select 1 from auth.sessions where id = $1", [sessionId]);
      return rows.length > 0;
    },

    /** True while the account of userId exists (a deleted account's sessions end with it). */
    async accountExists(userId) {
      if (typeof userId !== "string" || !UUID.test(userId)) return false;
      const { rows } = await db.query("select 1 from auth.users where id = $1", [userId]);
      return rows.length > 0;
    },

    /** The ids among sessionIds whose sessions have not ended. */
    async liveAmong(sessionIds) {
      const ids = [...new Set(sessionIds)].filter((id) => typeof id === "string" && UUID.test(id));
      if (!ids.length) return new Set();
      const { rows } = await db.query("select id from auth.sessions where id = any($1::uuid[])", [ids]);
      return new Set(rows.map((row) => row.id));
    },

    async end(claims, scope) {
      if (scope === "global") await db.query("delete from auth.sessions where user_id = $1", [claims.sub]);
      else if (scope === "others")
        await db.query("delete from auth.sessions where user_id = $1 and id <> $2", [claims.sub, claims.session_id]);
      else await db.query("delete from auth.sessions where id = $1", [claims.session_id]);
      await ended();
    },

    async endAllFor(userId) {
      await db.query("delete from auth.sessions where user_id = $1", [userId]);
      await ended();
    },

    /** listener() runs after sessions ended; the function returned stops it. */
    onEnd(listener) {
      endListeners.add(listener);
      return () => endListeners.delete(listener);
    },
  };
}
