import { describe, expect, it } from "vitest";
import { dateWindow, inWindow, type DateFilter } from "./dateWindows";
import { filterNotes, groupByDay, NO_FILTERS } from "./feedFilters";
import type { FeedNote } from "./types";

// Wednesday 11 March 2026, 15:30 local time.
const NOW = new Date(2026, 2, 11, 15, 30);
const at = (day: number, hour = 0, minute = 0) => new Date(2026, 2, day, hour, minute);
const custom = { start: at(2), end: at(4) };

describe("the feed's date windows", () => {
  it.each<[DateFilter, Date, boolean]>([
    ["today", at(11, 0, 0), true],
    ["today", at(11, 23, 59), true],
    ["today", at(12, 0, 0), false],
    ["today", at(10, 23, 59), false],
    // Past 7 days on a Wednesday starts at last Wednesday 00:00: eight calendar days.
    ["week", at(4, 0, 0), true],
    ["week", at(3, 23, 59), false],
    ["week", at(11, 23, 59), true],
    ["week", at(12, 0, 0), false],
    // A custom range runs from the start day's 00:00 up to the day after the end day.
    ["custom", at(2, 0, 0), true],
    ["custom", at(4, 23, 59), true],
    ["custom", at(5, 0, 0), false],
    ["custom", at(1, 23, 59), false],
  ])("%s keeps %s: %s", (filter, moment, kept) => {
    const window = dateWindow(filter, custom, NOW);
    expect(window && inWindow(moment, window)).toBe(kept);
  });

  it("keeps everything under all, and a custom range needs both days", () => {
    expect(dateWindow("all", custom, NOW)).toBeNull();
    expect(dateWindow("custom", { start: at(2), end: null }, NOW)).toBeNull();
  });

  it("files a note under its recorded time, else its creation time, and drops a note with neither", () => {
    const note = (id: string, recorded_at: string | null, created_at: string | null) => ({ id, recorded_at, created_at, labels: [] }) as unknown as FeedNote;
    const notes = [
      note("recorded-today", at(11, 9).toISOString(), at(1).toISOString()),
      note("created-today", null, at(11, 8).toISOString()),
      note("recorded-yesterday", at(10, 22).toISOString(), at(11, 9).toISOString()),
      note("timeless", null, null),
    ];
    expect(filterNotes(notes, { ...NO_FILTERS, date: "today" }, NOW).map((n) => n.id)).toEqual(["recorded-today", "created-today"]);
    const groups = groupByDay(notes, NOW, "en-US");
    expect(groups.map((g) => [g.title, g.notes.map((n) => n.id)])).toEqual([
      ["Today, Wednesday, March 11, 2026", ["recorded-today", "created-today"]],
      ["Yesterday, Tuesday, March 10, 2026", ["recorded-yesterday"]],
    ]);
  });
});
