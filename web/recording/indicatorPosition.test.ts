import { describe, expect, it } from "vitest";
import { defaultPosition, parseSavedPosition } from "./indicatorPosition";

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
