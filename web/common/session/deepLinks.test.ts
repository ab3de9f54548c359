import { describe, expect, it, vi } from "vitest";
import { type DeepLinkTarget, routeDeepLink } from "./deepLinks";
import type { ProviderSignInState } from "./pendingFlow";

function target(state: ProviderSignInState) {
  const calls: unknown[] = [];
  const t: DeepLinkTarget = {
    signInState: () => state,
    setSession: (a, r) => calls.push(["setSession", a, r]),
    signInTooLate: () => calls.push(["signInTooLate"]),
    raise: (event, detail) => calls.push([event, detail]),
    calendarRedirectUri: "https://web.test/auth/calendars",
  };
  return { t, calls };
}

const TOKENS = "nemba://auth-callback#access_token=AT&refresh_token=RT&expires_in=3600";

describe("routeDeepLink", () => {
  it.each<[string, string[], unknown[]]>([
    ["tokens sign in", [TOKENS], [["setSession", "AT", "RT"]]],
    ["tokens need both values", ["nemba://x#access_token=AT&refresh_token="], []],
    [
      "google calendar",
      ["nemba://auth/google-calendar?code=C1"],
      [["calendar-oauth-callback", { provider: "google", code: "C1", redirectUri: "https://web.test/auth/calendars" }]],
    ],
    [
      "outlook calendar",
      ["nemba://auth/outlook-calendar?code=C2"],
      [
        [
          "calendar-oauth-callback",
          { provider: "outlook", code: "C2", redirectUri: "https://web.test/auth/calendars" },
        ],
      ],
    ],
    [
      "the calendar flow's state goes with the code",
      ["nemba://auth/google-calendar?code=C3&state=abc.desktop.google"],
      [
        [
          "calendar-oauth-callback",
          {
            provider: "google",
            code: "C3",
            redirectUri: "https://web.test/auth/calendars",
            state: "abc.desktop.google",
          },
        ],
      ],
    ],
    [
      "task apps",
      ["nemba://auth/google-tasks?code=T"],
      [["task-oauth-callback", { provider: "google_tasks", code: "T" }]],
    ],
    ["linear", ["nemba://auth/linear?code=L"], [["task-oauth-callback", { provider: "linear", code: "L" }]]],
    [
      "a task callback's state is passed on",
      ["nemba://auth/todoist?code=T&state=k9.desktop.todoist"],
      [["task-oauth-callback", { provider: "todoist", code: "T", state: "k9.desktop.todoist" }]],
    ],
    ["exact path only", ["nemba://auth/todoist/?code=T"], []],
    [
      "first URL matches nothing, second is a calendar callback",
      ["nemba://nothing", "nemba://auth/google-calendar?code=C"],
      [["calendar-oauth-callback", { provider: "google", code: "C", redirectUri: "https://web.test/auth/calendars" }]],
    ],
    [
      "tokens first, then a task callback: only the sign-in",
      [TOKENS, "nemba://auth/todoist?code=T"],
      [["setSession", "AT", "RT"]],
    ],
    [
      "a callback without code but with an error",
      ["nemba://auth/google-calendar?error=access_denied"],
      [["oauth-callback-error", { error: "access_denied", description: "" }]],
    ],
    [
      "error_description, else error_code",
      ["nemba://x?error=e&error_code=c"],
      [["oauth-callback-error", { error: "e", description: "c" }]],
    ],
    [
      "fragment error wins over the query",
      ["nemba://x?error=q&error_description=fromquery#error=f&error_description=fromfragment"],
      [["oauth-callback-error", { error: "f", description: "fromfragment" }]],
    ],
    [
      "a URL that does not parse is still read for an error",
      ["not a url?error=bad"],
      [["oauth-callback-error", { error: "bad", description: "" }]],
    ],
    [
      "text in the URL is passed on as it stands",
      ["nemba://x?error=%3Cb%3Ehi%3C%2Fb%3E"],
      [["oauth-callback-error", { error: "<b>hi</b>", description: "" }]],
    ],
  ])("%s", (_name, urls, expected) => {
    const { t, calls } = target("waiting");
    routeDeepLink(urls, t);
    expect(calls).toEqual(expected);
  });

  it.each<[ProviderSignInState, unknown[]]>([
    ["none", []],
    ["too-late", [["signInTooLate"]]],
  ])("ignores session tokens when no browser sign-in is waiting (%s), without printing them", (state, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { t, calls } = target(state);
    routeDeepLink([TOKENS, "nemba://auth/google-calendar?code=C"], t);
    expect(calls).toEqual(expected);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(JSON.stringify(warn.mock.calls)).not.toMatch(/AT|RT/);
    warn.mockRestore();
  });
});
