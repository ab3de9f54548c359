import { describe, expect, test } from "vitest";
import { filterShared, NO_SHARED_FILTERS, pickSharedDay } from "./sharedFilters";
import type { SharedWithMe } from "./sharingApi";

const day = (d: number) => new Date(2026, 2, d);
const share = (title: string | null, created: Date | null): SharedWithMe => ({
  share_token: `t-${title}`,
  note_id: "n",
  owner_id: "o",
  created_at: created?.toISOString() ?? null,
  title,
  owner_name: null,
});

describe("shared notes' filters", () => {
  test.each([
    ["no start yet", { start: null, end: null }, day(5), { start: day(5), end: null }],
    ["a later day ends the range", { start: day(5), end: null }, day(9), { start: day(5), end: day(9) }],
    ["the start day itself ends it", { start: day(5), end: null }, day(5), { start: day(5), end: day(5) }],
    ["an earlier day starts anew", { start: day(5), end: null }, day(2), { start: day(2), end: null }],
    ["a full range starts anew", { start: day(5), end: day(9) }, day(7), { start: day(7), end: null }],
  ])("picking a day: %s", (_case, range, picked, expected) => {
    expect(pickSharedDay(range, picked)).toEqual(expected);
  });

  test("search ignores case and blanks; the custom range holds its whole last day, future days too", () => {
    const now = new Date(2026, 2, 10, 12);
    const list = [
      share("Budget Review", new Date(2026, 2, 12, 23, 30)),
      share(null, new Date(2026, 2, 13, 0, 0)),
      share("Plan", new Date(2026, 2, 11)),
    ];
    expect(filterShared(list, { ...NO_SHARED_FILTERS, search: "  budget " }, now).map((s) => s.title)).toEqual([
      "Budget Review",
    ]);
    const custom = { ...NO_SHARED_FILTERS, date: "custom" as const, custom: { start: day(11), end: day(12) } };
    expect(filterShared(list, custom, now).map((s) => s.title)).toEqual(["Budget Review", "Plan"]);
  });
});
