import { describe, expect, it } from "vitest";
import { formatPlayerTime, formatTimestamp } from "./timeFormats";

describe("the transcript's and the player's time formats", () => {
  it.each([
    // seconds, transcript stamp, player time
    [0, "00:00", "00:00"],
    [5, "00:05", "00:05"],
    [5.99, "00:05", "00:05"],
    [123, "02:03", "02:03"],
    [3599, "59:59", "59:59"],
    [3723, "01:02:03", "1:02:03"],
    [36000 + 62, "10:01:02", "10:01:02"],
    [-4, "00:00", "00:00"],
    [Number.NaN, "00:00", "00:00"],
  ])("%d s", (seconds, stamp, player) => {
    expect(formatTimestamp(seconds)).toBe(stamp);
    expect(formatPlayerTime(seconds)).toBe(player);
  });
});
