// Build settings of the web UI (Vite environment variables, fixed at build
// time). The defaults point at the local backend on this machine.
import { isLoopbackUrl } from "./loopback";

const env = import.meta.env;

const LOCAL_BACKEND_URL = "http://127.0.0.1:54321";
// The local backend's development key (not a secret: it only names the project).
const LOCAL_BACKEND_KEY = "sb_publishable_nemba_local_development_key_000";

const trimSlash = (url: string) => url.replace(/\/+$/, "");

/** The backend project's endpoint: database, auth, storage, realtime and functions hang below it. */
export const backendUrl: string = trimSlash(env.VITE_NEMBA_BACKEND_URL || LOCAL_BACKEND_URL);
/** The backend runs on this computer (the local backend, which mails nothing). */
export const backendIsLocal: boolean = isLoopbackUrl(backendUrl);
/** The public client key, sent as "apikey" with every request. */
export const backendKey: string = env.VITE_NEMBA_BACKEND_KEY || LOCAL_BACKEND_KEY;
/** The maker's web application, whose callback pages hand results back as "nemba" URLs. */
export const webAppUrl: string = trimSlash(env.VITE_NEMBA_WEB_APP_URL || backendUrl);

export const desktopCallbackUrl = `${webAppUrl}/auth/desktop-callback`;
export const calendarCallbackUrl = `${webAppUrl}/auth/calendars`;
/** The task-app callback page, which hands the provider's code back as an "auth/…" "nemba" URL. */
export const taskAppCallbackUrl = `${webAppUrl}/auth/reminders`;

// OAuth client identifiers of the task apps (public values: each provider
// shows them on its consent page); Google's is the calendars' one below.
// Empty until the build names them.
export const todoistClientId: string = env.VITE_NEMBA_TODOIST_CLIENT_ID || "";
export const tickTickClientId: string = env.VITE_NEMBA_TICKTICK_CLIENT_ID || "";
export const linearClientId: string = env.VITE_NEMBA_LINEAR_CLIENT_ID || "";

// Hosts of the task apps' authorization endpoints (a test build points them
// at a stand-in); Google's are the calendars' hosts below.
export const todoistUrl: string = trimSlash(env.VITE_NEMBA_TODOIST_URL || "https://todoist.com");
export const tickTickUrl: string = trimSlash(env.VITE_NEMBA_TICKTICK_URL || "https://ticktick.com");
export const linearUrl: string = trimSlash(env.VITE_NEMBA_LINEAR_URL || "https://linear.app");

// Calendar providers. The client identifiers are public (they appear in every
// authorisation address); a release build sets its own, the defaults only
// have the right shape.
/** Google's OAuth client identifier (also used for Google Tasks). */
export const googleClientId: string =
  env.VITE_NEMBA_GOOGLE_CLIENT_ID || "000000000000-00000000000000000000000000000000.apps.googleusercontent.com";
/** Microsoft's application (client) identifier. */
export const microsoftClientId: string = env.VITE_NEMBA_MICROSOFT_CLIENT_ID || "00000000-0000-0000-0000-000000000000";
/** Host of Google's OAuth 2.0 authorization endpoint. */
export const googleAuthHost: string = trimSlash(env.VITE_NEMBA_GOOGLE_AUTH_HOST || "https://accounts.google.com");
/** Host of Google's APIs, where its scope addresses live. */
export const googleApiHost: string = trimSlash(env.VITE_NEMBA_GOOGLE_API_HOST || "https://www.googleapis.com");
/** Host of the Microsoft identity platform. */
export const microsoftAuthHost: string = trimSlash(
  env.VITE_NEMBA_MICROSOFT_AUTH_HOST || "https://login.microsoftonline.com",
);

/**
 * Whether the build names its own OAuth client for the provider. Without one
 * the identifiers above are placeholders, and the provider's sign-in would
 * only refuse them: the screens say so instead of opening it.
 */
export const clientIdSetUp = {
  google: Boolean(env.VITE_NEMBA_GOOGLE_CLIENT_ID),
  microsoft: Boolean(env.VITE_NEMBA_MICROSOFT_CLIENT_ID),
  todoist: Boolean(todoistClientId),
  ticktick: Boolean(tickTickClientId),
  linear: Boolean(linearClientId),
} as const;

// The product's public web site (its feedback page), the public REST API and
// its documentation (the webhook reference is a page below it).
export const productSiteUrl: string = trimSlash(env.VITE_NEMBA_SITE_URL || "https://nemba.app");
export const publicApiUrl: string = trimSlash(env.VITE_NEMBA_PUBLIC_API_URL || "https://api.nemba.app");
export const apiDocsUrl: string = trimSlash(env.VITE_NEMBA_API_DOCS_URL || "https://docs.nemba.app");
