import { describe, expect, it } from "vitest";
import { displayTimeFrom, joinAddress, statusLine } from "./toastStatus";

const START = "2026-03-02T09:00:00.000Z";
const before = (s: number) => Date.parse(START) - s * 1000;

describe("toast window readings", () => {
  it.each([
    ["1000", 3_000],
    ["3600000", 600_000],
    ["abc", 10_000],
    ["0", 10_000],
    [null, 10_000],
    ["45000", 45_000],
  ])("durationMs %s gives %d ms", (value, ms) => expect(displayTimeFrom(value)).toBe(ms));

  it.each([
    [100, "Starts in 2 min"],
    [45, "Starts in about a minute"],
    [10, "Starting now"],
    [-29, "Starting now"],
    [-30, "In progress"],
  ])("%d s before the start reads %s", (s, line) => expect(statusLine(START, before(s))).toBe(line));

  it("an empty or unreadable start reads Starting soon", () => {
    expect(statusLine("", 0)).toBe("Starting soon");
    expect(statusLine("soon", 0)).toBe("Starting soon");
  });

  it.each([
    ["https://meet.example.test/abc", "https://meet.example.test/abc"],
    ["http://zoom.example.test/j/1", "http://zoom.example.test/j/1"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["not a url", null],
  ])("join address %s is offered as %s", (value, offered) => expect(joinAddress(value)).toBe(offered));
});
