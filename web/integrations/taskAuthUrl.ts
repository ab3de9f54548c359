// The providers' authorisation addresses for connecting a cloud task app.
// The callback page hands the code back as a "nemba" URL.
import { oauthState } from "../common/session/pendingFlow";
import {
  clientIdSetUp,
  googleApiHost,
  googleAuthHost,
  googleClientId,
  linearClientId,
  linearUrl,
  taskAppCallbackUrl,
  tickTickClientId,
  tickTickUrl,
  todoistClientId,
  todoistUrl,
} from "../shell/config";

const query = (pairs: [string, string][]) =>
  pairs.map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(value)}`).join("&");

/** Whether the build names its own client for the app's provider; any id outside the table is TickTick's. */
export function taskAppClientSetUp(appId: string): boolean {
  if (appId === "google_tasks") return clientIdSetUp.google;
  if (appId === "todoist" || appId === "linear") return clientIdSetUp[appId];
  return clientIdSetUp.ticktick;
}

/** The address that starts the provider's sign-in; any id outside the table gets TickTick's. */
export function buildTaskAuthUrl(appId: string, state = oauthState(appId)): string {
  const redirect = taskAppCallbackUrl;
  switch (appId) {
    case "google_tasks":
      return `${googleAuthHost}/o/oauth2/v2/auth?${query([
        ["client_id", googleClientId],
        ["redirect_uri", redirect],
        ["response_type", "code"],
        ["scope", `${googleApiHost}/auth/tasks openid email profile`],
        ["access_type", "offline"],
        ["prompt", "consent"],
        ["state", state],
      ])}`;
    case "todoist":
      return `${todoistUrl}/oauth/authorize?${query([
        ["client_id", todoistClientId],
        ["scope", "data:read_write"],
        ["state", state],
        ["redirect_uri", redirect],
      ])}`;
    case "linear":
      return `${linearUrl}/oauth/authorize?${query([
        ["client_id", linearClientId],
        ["redirect_uri", redirect],
        ["response_type", "code"],
        ["scope", "read,issues:create"],
        ["state", state],
      ])}`;
    default:
      return `${tickTickUrl}/oauth/authorize?${query([
        ["client_id", tickTickClientId],
        ["scope", "tasks:read tasks:write"],
        ["state", state],
        ["redirect_uri", redirect],
        ["response_type", "code"],
      ])}`;
  }
}
