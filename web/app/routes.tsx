// The route table of the main application: a new screen joins with one row.
import type { Screen } from "./lazyScreen";
import * as S from "./screens";
import { SIGNED_IN_LAYOUT } from "./signedInLayout";

export interface ScreenRoute {
  path: string;
  screen: Screen;
}

/** Only while nobody is signed in. */
export const GUEST_ROUTES: readonly ScreenRoute[] = [{ path: "/login", screen: S.LOGIN }];

/** Only while a user is signed in, inside the signed-in layout. */
export const SIGNED_IN_ROUTES: readonly ScreenRoute[] = [
  { path: "/", screen: S.HOME },
  { path: "/notes/:id", screen: S.NOTE },
  { path: "/shared", screen: S.SHARED_WITH_ME },
  { path: "/shared/:token", screen: S.SHARED_NOTE },
  { path: "/chat", screen: S.CHAT },
  { path: "/actions", screen: S.ACTIONS },
  { path: "/templates", screen: S.TEMPLATES },
  { path: "/settings", screen: S.SETTINGS },
  { path: "/settings/notifications", screen: S.NOTIFICATION_SETTINGS },
  { path: "/settings/developers", screen: S.DEVELOPERS },
  { path: "/settings/webhooks", screen: S.WEBHOOKS },
  { path: "/settings/speakers", screen: S.SPEAKERS },
  { path: "/integrations", screen: S.INTEGRATIONS },
  { path: "/reminders", screen: S.TASK_APPS },
  { path: "/calendars", screen: S.CALENDARS },
  { path: "/feedback", screen: S.HELP },
  { path: "/tickets", screen: S.TICKETS },
];

const segments = (path: string) => path.split("/").filter(Boolean);

/**
 * Whether a route's path (segments, ":name" for any one) matches a page path, as the router matches it.
 * @internal
 */
export function pathMatches(pattern: string, pathname: string): boolean {
  const want = segments(pattern);
  let have: string[];
  try {
    have = segments(pathname).map(decodeURIComponent);
  } catch {
    return false;
  }
  return (
    want.length === have.length &&
    want.every((part, i) => part.startsWith(":") || part.toLowerCase() === have[i].toLowerCase())
  );
}

/**
 * What the page will show first: the sign-in screen while nobody is signed in
 * (every path leads there), else the signed-in layout and the screen of the
 * path, or the feed where an unknown path is sent.
 */
export function firstScreens(pathname: string, signedIn: boolean): Screen[] {
  if (!signedIn) return [S.LOGIN];
  return [SIGNED_IN_LAYOUT, SIGNED_IN_ROUTES.find((route) => pathMatches(route.path, pathname))?.screen ?? S.HOME];
}
