// Settings of the local backend, read from the environment. The defaults are
// for development on this machine only; the public key must match the web
// build's VITE_NEMBA_BACKEND_KEY.
export const DEVELOPMENT_PUBLIC_KEY = "sb_publishable_nemba_local_development_key_000";
const DEVELOPMENT_JWT_SECRET = "nemba-local-development-jwt-secret-not-for-production";

export function readSettings(env = process.env) {
  return {
    publicKey: env.NEMBA_BACKEND_KEY || DEVELOPMENT_PUBLIC_KEY,
    jwtSecret: env.NEMBA_JWT_SECRET || DEVELOPMENT_JWT_SECRET,
    accessTokenSeconds: positiveInt(env.NEMBA_ACCESS_TOKEN_SECONDS, 3600),
    codeSeconds: 600,
    // The largest object a resumable upload may create.
    storageFileSizeLimit: 10 * 1024 * 1024 * 1024,
  };
}

function positiveInt(text, fallback) {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}
