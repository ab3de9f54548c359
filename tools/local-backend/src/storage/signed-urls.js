// Signed object addresses: "/object/sign/<bucket>/<name>?token=<token>",
// where the token is an HS256 token naming the object ("url") and its expiry.
// It is signed with a key derived from the backend's signing secret, so that
// a signed address never passes for a session token, nor the other way round.
import { createHmac } from "node:crypto";
import { signJwt, verifyJwt } from "../jwt.js";

const keyOf = (secret) => createHmac("sha256", secret).update("nemba storage signed address").digest();

/**
 * The address (relative to /storage/v1) that lets anyone read bucket/name for
 * expiresIn seconds, at most MAX_EXPIRY_SECONDS: every address is made here,
 * so none outlives the cap, whichever request asked for it.
 */
export function signedAddress({ bucket, name, expiresIn, secret, now = Date.now() }) {
  const iat = Math.floor(now / 1000);
  const exp = iat + Math.min(expiresIn, MAX_EXPIRY_SECONDS);
  const token = signJwt({ url: `${bucket}/${name}`, iat, exp }, keyOf(secret));
  return `/object/sign/${bucket}/${name}?token=${token}`;
}

/** null when the token lets its bearer read bucket/name now; else { error, message }. */
export function refusalOfToken({ token, bucket, name, secret, now = Date.now() }) {
  if (!token) return { error: "InvalidJWT", message: "A token is required" };
  const result = verifyJwt(token, keyOf(secret), Math.floor(now / 1000));
  if (result.error)
    return { error: "InvalidJWT", message: result.expired ? "jwt expired" : "The signed address is not valid" };
  if (result.claims.url !== `${bucket}/${name}`)
    return { error: "InvalidSignature", message: "The signed address is for another object" };
  return null;
}

// The longest a signed address lives, whatever is asked: a week. An address
// is a bearer credential that cannot be taken back, so a leaked one must run out.
/** @internal */
export const MAX_EXPIRY_SECONDS = 7 * 24 * 3600;

/** The number of seconds a signing request asks for, or null when it is no whole positive number. */
export function expirySeconds(value) {
  const seconds = typeof value === "string" && /^\d+$/.test(value.trim()) ? Number(value) : value;
  return Number.isSafeInteger(seconds) && seconds > 0 ? seconds : null;
}
