import { describe, expect, it } from "vitest";
import { parseSavedPosition, defaultPosition } from "./indicatorPosition";
import { formatDuration, formatSize, imageExtension } from "./format";

describe("display formats", () => {
  it.each([
    [0, "00:00"],
    [123, "02:03"],
    [3725, "1:02:05"],
    [36000, "10:00:00"],
  ])("duration %i → %s", (s, text) => expect(formatDuration(s)).toBe(text));

  it.each([
    [980, "980 B"],
    [1536, "1.5 KB"],
    [12 * 1048576, "12.0 MB"],
  ])("size %i → %s", (n, text) => expect(formatSize(n)).toBe(text));

  it.each([
    ["image/png", "png"],
    ["image/webp", "webp"],
    ["image/heic", "heic"],
    ["image/jpeg", "jpg"],
  ])("extension of %s → %s", (mime, ext) => expect(imageExtension(mime)).toBe(ext));
});

describe("indicator position", () => {
  it.each([
    ['{"x":10,"y":20}', { x: 10, y: 20 }],
    ["not json", null],
    ['{"x":10}', null],
    ['{"x":"10","y":20}', null],
    ["[1,2]", null],
    [null, null],
  ])("saved %s → %j", (text, point) => expect(parseSavedPosition(text)).toEqual(point));

  it("places the pill 24 px from the primary monitor's right edge, in logical pixels", () => {
    expect(defaultPosition({ size: { width: 3840 }, scaleFactor: 2 })).toEqual({ x: 1920 - 200 - 24, y: 56 });
    expect(defaultPosition({ size: { width: 100 }, scaleFactor: 1 })).toEqual({ x: 0, y: 56 });
    expect(defaultPosition(null)).toEqual({ x: 100, y: 56 });
  });
});
