import { describe, expect, it } from "vitest";
import { EDGE_PX, listPlacement } from "./listPlacement";

const WINDOW = { width: 450, height: 820 };
const LIST = { width: 260, height: 400 };
const button = (top: number, right = 420) => ({ top, bottom: top + 30, left: right - 100, right });

describe("a drop-down list's place in the window", () => {
  it.each([
    // button top, prefers above, expected top, expected room
    ["room below: below the button", 100, false, 134, 678],
    ["near the bottom: above the button", 700, false, 296, 688],
    ["room on neither side: the roomier one, as tall as it allows", 380, false, 414, 398],
    ["preferring above, with room there", 500, true, 96, 488],
    ["preferring above without room there: below", 40, true, 74, 738],
  ])("%s", (_, top, preferAbove, expectedTop, room) => {
    const placement = listPlacement(button(top), WINDOW, LIST, preferAbove);
    expect(placement).toEqual({ top: expectedTop, left: 160, maxHeight: room });
    const height = Math.min(LIST.height, placement.maxHeight);
    expect(placement.top).toBeGreaterThanOrEqual(EDGE_PX);
    expect(placement.top + height).toBeLessThanOrEqual(WINDOW.height - EDGE_PX);
  });

  it.each([
    ["a button near the left edge", 120, EDGE_PX],
    ["a button past the right edge", 600, WINDOW.width - EDGE_PX - LIST.width],
  ])("stays inside the window's width for %s", (_, right, left) => {
    expect(listPlacement(button(100, right), WINDOW, LIST).left).toBe(left);
  });
});
