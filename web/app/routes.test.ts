import { describe, expect, it } from "vitest";
import type { Screen } from "./lazyScreen";
import { firstScreens, pathMatches } from "./routes";
import * as S from "./screens";
import { SIGNED_IN_LAYOUT } from "./signedInLayout";

describe("pathMatches", () => {
  it.each<[string, string, boolean]>([
    ["/", "/", true],
    ["/", "/notes", false],
    ["/notes/:id", "/notes/42", true],
    ["/notes/:id", "/notes/", false],
    ["/notes/:id", "/notes/42/more", false],
    ["/settings", "/settings/", true],
    ["/settings", "/Settings", true],
    ["/shared/:token", "/shared/a%20b", true],
    ["/shared/:token", "/shared/%E0%A4%A", false],
  ])("%s against %s: %s", (pattern, pathname, matches) => {
    expect(pathMatches(pattern, pathname)).toBe(matches);
  });
});

describe("firstScreens", () => {
  it.each<[string, boolean, Screen[]]>([
    ["/", false, [S.LOGIN]],
    ["/notes/42", false, [S.LOGIN]],
    ["/login", false, [S.LOGIN]],
    ["/", true, [SIGNED_IN_LAYOUT, S.HOME]],
    ["/notes/42", true, [SIGNED_IN_LAYOUT, S.NOTE]],
    ["/settings/speakers", true, [SIGNED_IN_LAYOUT, S.SPEAKERS]],
    ["/login", true, [SIGNED_IN_LAYOUT, S.HOME]],
    ["/no-such-page", true, [SIGNED_IN_LAYOUT, S.HOME]],
  ])("%s, signed in %s", (pathname, signedIn, expected) => {
    const screens = firstScreens(pathname, signedIn);
    expect(screens).toHaveLength(expected.length);
    screens.forEach((screen, i) => expect(screen).toBe(expected[i]));
  });
});
