// Settings of the local backend, read from the environment. The public key
// must match the web build's VITE_NEMBA_BACKEND_KEY; it is public by nature
// (every copy of the web build carries it). The token-signing secret is not
// a setting with a default: without NEMBA_JWT_SECRET it is generated for the
// data folder (see signing-secret.js).
/** @internal */
export const DEVELOPMENT_PUBLIC_KEY = "sb_publishable_nemba_local_development_key_000";

export function readSettings(env = process.env) {
  return {
    publicKey: env.NEMBA_BACKEND_KEY || DEVELOPMENT_PUBLIC_KEY,
    jwtSecret: env.NEMBA_JWT_SECRET || null,
    accessTokenSeconds: positiveInt(env.NEMBA_ACCESS_TOKEN_SECONDS, 3600),
    codeSeconds: 600,
    // Wrong guesses at an address's codes that spend its code and lock it for codeLockSeconds.
    codeAttempts: 5,
    codeLockSeconds: 900,
    // Codes sent to one address: at most one in codeIntervalSeconds and codesPerHour in an hour.
    codeIntervalSeconds: 60,
    codesPerHour: 5,
    // A spent refresh token presented again within this answers the session it was rotated to.
    refreshReuseSeconds: 10,
    // The largest object any upload may create.
    storageFileSizeLimit: 10 * 1024 * 1024 * 1024,
    // How long note processing takes before its note is ready (a script may say otherwise).
    processingDelayMs: 500,
    // The /__test/ surface, request log and scripted failures exist only with --test-control.
    testControl: false,
  };
}

function positiveInt(text, fallback) {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}
