// The authorisation addresses that connect a Google or Outlook calendar, and
// the state text that ties a provider's answer to the flow that asked.
import { googleApiHost, googleAuthHost, googleClientId, microsoftAuthHost, microsoftClientId } from "../shell/config";
import type { CalendarProvider } from "./calendarTypes";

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

/** A random fraction from the secure source, with 53 bits like a double's mantissa. */
function secureFraction(): number {
  const [high, low] = crypto.getRandomValues(new Uint32Array(2));
  return ((high >>> 11) * 2 ** 32 + low) / 2 ** 53;
}

/** "<base-36 token>.desktop.<provider>"; the token is the fraction's digits after "0.". */
export function oauthState(provider: CalendarProvider, fraction: () => number = secureFraction): string {
  let token = "";
  while (!token) token = fraction().toString(36).slice(2);
  return `${token}.desktop.${provider}`;
}
