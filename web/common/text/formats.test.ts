import { describe, expect, it } from "vitest";
import {
  formatClock,
  formatDuration,
  formatFileSize,
  formatLongDate,
  formatMinutes,
  formatRelativeTime,
  formatShortDate,
  formatShortDateTime,
  formatShortDateWithYear,
  formatTimestamp,
  formatWeekdayDate,
} from "./formats";

describe("the feed's duration format", () => {
  it.each<[number | null | undefined, string]>([
    [null, ""],
    [undefined, ""],
    [0, ""],
    [-5, ""],
    [Number.NaN, ""],
    [1, "0:01"],
    [59.9, "0:59"],
    [60, "1:00"],
    [75, "1:15"],
    [3600, "60:00"],
    [4503, "75:03"],
  ])("%s s reads %j", (seconds, text) => {
    expect(formatMinutes(seconds)).toBe(text);
  });
});

describe("the transcript's stamps and the recorder's and player's durations", () => {
  it.each([
    // seconds, transcript stamp, recorder and player
    [0, "00:00", "00:00"],
    [5, "00:05", "00:05"],
    [5.99, "00:05", "00:05"],
    [123, "02:03", "02:03"],
    [3599, "59:59", "59:59"],
    [3723, "01:02:03", "1:02:03"],
    [3725, "01:02:05", "1:02:05"],
    [36000, "10:00:00", "10:00:00"],
    [36000 + 62, "10:01:02", "10:01:02"],
    [-4, "00:00", "00:00"],
    [Number.NaN, "00:00", "00:00"],
  ])("%d s", (seconds, stamp, duration) => {
    expect(formatTimestamp(seconds)).toBe(stamp);
    expect(formatDuration(seconds)).toBe(duration);
  });
});

describe("the size and relative-time formats", () => {
  it.each<[number, string]>([
    [980, "980 B"],
    [1536, "1.5 KB"],
    [12 * 1024 ** 2, "12.0 MB"],
    [2.25 * 1024 ** 3, "2.3 GB"],
  ])("%d bytes read %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  const NOW = new Date(2026, 2, 11, 15, 30);
  it.each<[string, string]>([
    [new Date(2026, 2, 11, 9, 5).toISOString(), "9:05 AM"],
    // Less than a whole day ago, but yesterday's date.
    [new Date(2026, 2, 10, 22, 0).toISOString(), "Tue at 10:00 PM"],
    [new Date(2026, 2, 5, 8, 0).toISOString(), "Thu at 8:00 AM"],
    [new Date(2026, 2, 4, 8, 0).toISOString(), "Mar 4 at 8:00 AM"],
    ["", ""],
  ])("%s reads %j", (iso, text) => expect(formatRelativeTime(iso, NOW, "en-US")).toBe(text));
});

describe("the date formats", () => {
  const MOMENT = new Date(2026, 2, 3, 14, 5);
  const UNREADABLE = new Date("not a date");
  it.each<[string, (moment: Date) => string, string]>([
    ["clock", (m) => formatClock(m, "en-US"), "2:05 PM"],
    ["short date", (m) => formatShortDate(m, "en-US"), "Mar 3"],
    ["short date and time", (m) => formatShortDateTime(m, "en-US"), "Mar 3, 2:05 PM"],
    ["weekday and date", (m) => formatWeekdayDate(m, false, "en-US"), "Tue, Mar 3"],
    ["weekday and date with the year", (m) => formatWeekdayDate(m, true, "en-US"), "Tue, Mar 3, 2026"],
    ["short date with the year", (m) => formatShortDateWithYear(m, "en-US"), "Mar 3, 2026"],
    ["long date", (m) => formatLongDate(m, "en-US"), "Tuesday, March 3, 2026"],
  ])("%s: %s, and nothing for an unreadable moment", (_name, format, text) => {
    expect(format(MOMENT)).toBe(text);
    expect(format(UNREADABLE)).toBe("");
  });
});
