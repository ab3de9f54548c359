// Routing of incoming "nemba" URLs: session tokens sign the user in (only
// while a browser sign-in is waiting), provider callbacks become page events.
import type { ProviderSignInState } from "./pendingFlow";

/** The page events (window CustomEvents) that provider callbacks become. */
export const PAGE_EVENTS = {
  calendarCallback: "calendar-oauth-callback",
  taskCallback: "task-oauth-callback",
  callbackError: "oauth-callback-error",
} as const;
type PageEvent = (typeof PAGE_EVENTS)[keyof typeof PAGE_EVENTS];

type DeepLinkAction =
  | { kind: "session"; accessToken: string; refreshToken: string }
  | { kind: typeof PAGE_EVENTS.calendarCallback; provider: "google" | "outlook"; code: string; state: string | null }
  | {
      kind: typeof PAGE_EVENTS.taskCallback;
      provider: "google_tasks" | "todoist" | "ticktick" | "linear";
      code: string;
      state: string | null;
    }
  | { kind: typeof PAGE_EVENTS.callbackError; error: string; description: string };

const CALENDAR_ROUTES: Record<string, "google" | "outlook"> = {
  "auth/google-calendar": "google",
  "auth/outlook-calendar": "outlook",
};
const TASK_ROUTES: Record<string, "google_tasks" | "todoist" | "ticktick" | "linear"> = {
  "auth/google-tasks": "google_tasks",
  "auth/todoist": "todoist",
  "auth/ticktick": "ticktick",
  "auth/linear": "linear",
};

function fragmentOf(url: string): string | null {
  const hash = url.indexOf("#");
  return hash < 0 ? null : url.slice(hash + 1);
}

function queryOf(url: string): string | null {
  const question = url.indexOf("?");
  if (question < 0) return null;
  const hash = url.indexOf("#", question);
  return url.slice(question + 1, hash < 0 ? undefined : hash);
}

function parseAbsolute(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

/** The action one URL asks for, or null when it matches no form. */
function classifyDeepLink(url: string): DeepLinkAction | null {
  const fragment = fragmentOf(url);
  if (fragment !== null) {
    const params = new URLSearchParams(fragment);
    const accessToken = params.get("access_token");
    const refreshToken = params.get("refresh_token");
    if (accessToken && refreshToken) return { kind: "session", accessToken, refreshToken };
  }
  const parsed = parseAbsolute(url);
  if (parsed) {
    const route = parsed.host + parsed.pathname;
    const code = parsed.searchParams.get("code");
    if (code && route in CALENDAR_ROUTES) {
      return {
        kind: PAGE_EVENTS.calendarCallback,
        provider: CALENDAR_ROUTES[route],
        code,
        state: parsed.searchParams.get("state"),
      };
    }
    if (code && route in TASK_ROUTES)
      return {
        kind: PAGE_EVENTS.taskCallback,
        provider: TASK_ROUTES[route],
        code,
        state: parsed.searchParams.get("state"),
      };
  }
  for (const part of [fragment, queryOf(url)]) {
    if (part === null) continue;
    const params = new URLSearchParams(part);
    const error = params.get("error");
    if (error) {
      return {
        kind: PAGE_EVENTS.callbackError,
        error,
        description: params.get("error_description") || params.get("error_code") || "",
      };
    }
  }
  return null;
}

export interface DeepLinkTarget {
  signInState(): ProviderSignInState;
  setSession(accessToken: string, refreshToken: string): void;
  /** Tokens came for a sign-in started here whose time ran out; they are not used. */
  signInTooLate(): void;
  raise(event: PageEvent, detail: Record<string, string>): void;
  calendarRedirectUri: string;
}

/** Acts on the first URL of one delivery that matches a form; the rest of the delivery is ignored. */
export function routeDeepLink(urls: readonly string[], target: DeepLinkTarget): void {
  for (const url of urls) {
    const action = classifyDeepLink(String(url));
    if (!action) continue;
    switch (action.kind) {
      case "session": {
        const state = target.signInState();
        if (state === "waiting") {
          target.setSession(action.accessToken, action.refreshToken);
        } else {
          console.warn(
            state === "too-late"
              ? "[deep-link] ignored a sign-in URL: the browser sign-in took too long"
              : "[deep-link] ignored a sign-in URL: no sign-in through the browser is waiting",
          );
          if (state === "too-late") target.signInTooLate();
        }
        break;
      }
      case PAGE_EVENTS.calendarCallback: {
        // The state goes with it: the Calendars screen takes only the callback of a flow it started.
        const detail: Record<string, string> = {
          provider: action.provider,
          code: action.code,
          redirectUri: target.calendarRedirectUri,
        };
        if (action.state) detail.state = action.state;
        target.raise(action.kind, detail);
        break;
      }
      case PAGE_EVENTS.taskCallback:
        // The state, when the callback page passed it on, lets the screen tie the code to its own flow.
        target.raise(action.kind, {
          provider: action.provider,
          code: action.code,
          ...(action.state !== null && { state: action.state }),
        });
        break;
      case PAGE_EVENTS.callbackError:
        target.raise(action.kind, { error: action.error, description: action.description });
        break;
    }
    return;
  }
}
