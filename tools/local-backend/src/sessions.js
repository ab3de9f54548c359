// Sessions: access tokens (HS256 JWTs) and one-use refresh tokens, rotated
// at every refresh. Shared by the auth module, the functions and test control.
//
// A spent refresh token presented again within settings.refreshReuseSeconds (a retry
// whose first answer was lost, two windows refreshing at once) answers the
// session it was rotated to, as the hosted service does; later, a reuse means
// the token was stolen or copied, and it ends the session. The token a
// refresh gives is derived from the spent one and the signing secret, so that
// the same token can be answered again without being stored.
import { createHmac } from "node:crypto";
import { signJwt } from "./jwt.js";
import { digest, randomToken } from "./passwords.js";

// A chain of refreshes within one interval is short; past this it is not followed.
const LONGEST_CHAIN = 32;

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

  const successorOf = (token) =>
    createHmac("sha256", settings.jwtSecret).update(`refresh token after ${token}`).digest("base64url");

  /** The session's unspent token that `token`'s rotations led to, or null. */
  async function liveSuccessor(tx, token, sessionId) {
    let next = token;
    for (let step = 0; step < LONGEST_CHAIN; step++) {
      next = successorOf(next);
      const { rows } = await tx.query(
        "select revoked from auth.refresh_tokens where token_digest = $1 and session_id = $2",
        [digest(next), sessionId],
      );
      if (!rows.length) return null;
      if (!rows[0].revoked) return next;
    }
    return null;
  }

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

    /**
     * Exchanges a refresh token, once: the exchange is one conditional update,
     * so of concurrent refreshes one rotates and the others, within the reuse
     * interval, answer the token it rotated to. A reuse after the interval
     * ends the session.
     */
    async refresh(refreshToken) {
      const now = clock();
      const outcome = await db.transaction(async (tx) => {
        const spent = await tx.query(
          "update auth.refresh_tokens set revoked = true, revoked_at = to_timestamp($2::float8 / 1000) where token_digest = $1 and not revoked returning session_id, user_id",
          [digest(refreshToken), now],
        );
        if (spent.rows.length) {
          const next = successorOf(refreshToken);
          await tx.query("insert into auth.refresh_tokens (token_digest, session_id, user_id) values ($1, $2, $3)", [
            digest(next),
            spent.rows[0].session_id,
            spent.rows[0].user_id,
          ]);
          return { ...spent.rows[0], token: next };
        }
        const { rows } = await tx.query(
          "select session_id, user_id, revoked_at from auth.refresh_tokens where token_digest = $1",
          [digest(refreshToken)],
        );
        const found = rows[0];
        if (!found)
          return { error: "refresh_token_not_found", message: "Invalid Refresh Token: Refresh Token Not Found" };
        const live = found.revoked_at && now - found.revoked_at.getTime() < settings.refreshReuseSeconds * 1000;
        const current = live ? await liveSuccessor(tx, refreshToken, found.session_id) : null;
        if (current) return { ...found, token: current };
        await tx.query("delete from auth.sessions where id = $1", [found.session_id]);
        return { ended: true, error: "refresh_token_already_used", message: "Invalid Refresh Token: Already Used" };
      });
      if (outcome.ended) await ended();
      if (outcome.error) return { error: outcome.error, message: outcome.message };
      return { session: await answer(outcome.user_id, outcome.session_id, outcome.token) };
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
