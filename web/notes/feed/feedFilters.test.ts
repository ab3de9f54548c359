import { describe, expect, it } from "vitest";
import { canMerge, filterNotes, groupByDay, mergeOrder, NO_FILTERS } from "./feedFilters";
import type { FeedNote } from "./types";

const note = (id: string, status = "ready", recorded_at: string | null = null, created_at: string | null = null) =>
  ({ id, status, recorded_at, created_at, labels: [] }) as unknown as FeedNote;
const loaded = [...Array.from({ length: 11 }, (_, i) => note(`n${i}`)), note("busy", "processing")];
const ids = (n: number, ...more: string[]) => new Set([...Array.from({ length: n }, (_, i) => `n${i}`), ...more]);

describe("the merge condition", () => {
  it.each<[string, Set<string>, boolean]>([
    ["one note", ids(1), false],
    ["two ready notes", ids(2), true],
    ["ten ready notes", ids(10), true],
    ["eleven ready notes", ids(11), false],
    ["a processing note among them", ids(2, "busy"), false],
    ["a note that is not loaded", ids(2, "gone"), false],
  ])("%s: %s", (_, selected, allowed) => expect(canMerge(selected, loaded)).toBe(allowed));

  it("orders oldest first by recorded time, else creation time, else the epoch", () => {
    const notes = [
      note("newest", "ready", "2026-03-11T10:00:00Z", "2026-01-01T00:00:00Z"),
      note("created", "ready", null, "2026-03-10T10:00:00Z"),
      note("timeless"),
      note("oldest-recorded", "ready", "2026-03-09T10:00:00Z", "2026-03-12T00:00:00Z"),
    ];
    expect(mergeOrder(notes)).toEqual(["timeless", "oldest-recorded", "created", "newest"]);
  });
});

describe("the feed's days", () => {
  // Wednesday 11 March 2026, 15:30 local time.
  const NOW = new Date(2026, 2, 11, 15, 30);
  const at = (day: number, hour = 0, minute = 0) => new Date(2026, 2, day, hour, minute);

  it("files a note under its recorded time, else its creation time, and drops a note with neither", () => {
    const note = (id: string, recorded_at: string | null, created_at: string | null) =>
      ({ id, recorded_at, created_at, labels: [] }) as unknown as FeedNote;
    const notes = [
      note("recorded-today", at(11, 9).toISOString(), at(1).toISOString()),
      note("created-today", null, at(11, 8).toISOString()),
      note("recorded-yesterday", at(10, 22).toISOString(), at(11, 9).toISOString()),
      note("timeless", null, null),
    ];
    expect(filterNotes(notes, { ...NO_FILTERS, date: "today" }, NOW).map((n) => n.id)).toEqual([
      "recorded-today",
      "created-today",
    ]);
    const groups = groupByDay(notes, NOW, "en-US");
    expect(groups.map((g) => [g.title, g.notes.map((n) => n.id)])).toEqual([
      ["Today, Wednesday, March 11, 2026", ["recorded-today", "created-today"]],
      ["Yesterday, Tuesday, March 10, 2026", ["recorded-yesterday"]],
    ]);
  });
});
