import { describe, expect, it } from "vitest";
import { formatFileSize, formatMinutes, formatRelativeTime } from "./formats";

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

describe("the feed's size and relative-time formats", () => {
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
