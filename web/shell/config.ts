// Build settings of the web UI (Vite environment variables, fixed at build
// time). The defaults point at the local backend on this machine.
const env = import.meta.env;

const LOCAL_BACKEND_URL = "http://127.0.0.1:54321";
// The local backend's development key (not a secret: it only names the project).
const LOCAL_BACKEND_KEY = "sb_publishable_nemba_local_development_key_000";

const trimSlash = (url: string) => url.replace(/\/+$/, "");

/** The backend project's endpoint: database, auth, storage, realtime and functions hang below it. */
export const backendUrl: string = trimSlash(env.VITE_NEMBA_BACKEND_URL || LOCAL_BACKEND_URL);
/** The public client key, sent as "apikey" with every request. */
export const backendKey: string = env.VITE_NEMBA_BACKEND_KEY || LOCAL_BACKEND_KEY;
/** The maker's web application, whose callback pages hand results back as "nemba" URLs. */
export const webAppUrl: string = trimSlash(env.VITE_NEMBA_WEB_APP_URL || backendUrl);

export const desktopCallbackUrl = `${webAppUrl}/auth/desktop-callback`;
export const calendarCallbackUrl = `${webAppUrl}/auth/calendars`;
