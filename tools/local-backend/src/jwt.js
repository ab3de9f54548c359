// HS256 JSON Web Tokens, as the hosted backend issues them for sessions.
import { createHmac, timingSafeEqual } from "node:crypto";

const base64url = (buf) => Buffer.from(buf).toString("base64url");

export function signJwt(claims, secret) {
  const header = base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const body = base64url(JSON.stringify(claims));
  const signature = createHmac("sha256", secret).update(`${header}.${body}`).digest("base64url");
  return `${header}.${body}.${signature}`;
}

/** Returns the claims of a valid, unexpired token, or a reason it is not. */
export function verifyJwt(token, secret, nowSeconds = Math.floor(Date.now() / 1000)) {
  const parts = String(token).split(".");
  if (parts.length !== 3) return { error: "invalid JWT: token is malformed" };
  const [header, body, signature] = parts;
  let decodedHeader;
  let claims;
  try {
    decodedHeader = JSON.parse(Buffer.from(header, "base64url").toString("utf8"));
    claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
  } catch {
    return { error: "invalid JWT: token is malformed" };
  }
  if (decodedHeader?.alg !== "HS256") return { error: "invalid JWT: signing method not allowed" };
  const expected = createHmac("sha256", secret).update(`${header}.${body}`).digest();
  const given = Buffer.from(signature, "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
    return { error: "invalid JWT: signature is invalid" };
  }
  if (typeof claims.exp !== "number" || claims.exp <= nowSeconds) return { error: "JWT expired", expired: true };
  return { claims };
}
