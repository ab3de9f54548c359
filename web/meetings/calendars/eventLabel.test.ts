import { describe, expect, it } from "vitest";
import { eventDateLabel, joinableUrl } from "./eventLabel";

describe("event date label", () => {
  const now = new Date(2026, 11, 16, 15, 0);
  it("an all-day event today reads Today · All day", () => {
    expect(eventDateLabel(new Date(2026, 11, 16, 0, 0).toISOString(), true, now)).toBe("Today · All day");
  });
  it("another year's date carries its year; this year's does not", () => {
    expect(eventDateLabel(new Date(2027, 0, 6, 9, 5).toISOString(), false, now)).toMatch(/2027 · /);
    expect(eventDateLabel(new Date(2026, 0, 6, 9, 5).toISOString(), true, now)).not.toMatch(/2026/);
  });
});

describe("join addresses", () => {
  it.each([
    ["https://meet.example/abc", "https://meet.example/abc"],
    ["http://zoom.example/j/1", "http://zoom.example/j/1"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["nemba://auth/google-calendar?code=x", null],
    ["not a url", null],
    ["", null],
    [null, null],
  ])("%s", (address, expected) => expect(joinableUrl(address)).toBe(expected));
});
