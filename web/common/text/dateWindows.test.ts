import { describe, expect, it } from "vitest";
import { type DateFilter, dateWindow, inWindow } from "./dateWindows";

// Wednesday 11 March 2026, 15:30 local time.
const NOW = new Date(2026, 2, 11, 15, 30);
const at = (day: number, hour = 0, minute = 0) => new Date(2026, 2, day, hour, minute);
const custom = { start: at(2), end: at(4) };

describe("date windows", () => {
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
});
