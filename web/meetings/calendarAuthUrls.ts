// The authorisation addresses that connect a Google or Outlook calendar.
import { googleApiHost, googleAuthHost, googleClientId, microsoftAuthHost, microsoftClientId } from "../shell/config";

const OUTLOOK_SCOPE = "openid profile email offline_access User.Read Calendars.Read";

function withQuery(base: string, pairs: readonly [string, string | undefined][]): string {
  const query = pairs
    .filter((pair): pair is [string, string] => pair[1] !== undefined)
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join("&");
  return `${base}?${query}`;
}

export function buildGoogleAuthUrl(redirectUri: string, state?: string): string {
  return withQuery(`${googleAuthHost}/o/oauth2/v2/auth`, [
    ["client_id", googleClientId],
    ["redirect_uri", redirectUri],
    ["response_type", "code"],
    ["scope", `${googleApiHost}/auth/calendar.readonly openid email profile`],
    ["access_type", "offline"],
    ["prompt", "consent"],
    ["state", state],
  ]);
}

export function buildOutlookAuthUrl(redirectUri: string, state?: string): string {
  return withQuery(`${microsoftAuthHost}/common/oauth2/v2.0/authorize`, [
    ["client_id", microsoftClientId],
    ["response_type", "code"],
    ["redirect_uri", redirectUri],
    ["scope", OUTLOOK_SCOPE],
    ["response_mode", "query"],
    ["state", state],
  ]);
}
