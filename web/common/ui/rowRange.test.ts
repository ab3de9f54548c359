import { describe, expect, it } from "vitest";
import { nextRange, type RowRange } from "./rowRange";

const r = (first: number, last: number): RowRange => ({ first, last });

describe("nextRange", () => {
  it.each([
    ["nothing made yet: the visible rows and a few either side", r(0, -1), r(10, 14), r(0, 30), r(7, 17)],
    [
      "a page put under the view: what was made stays, a few new rows follow",
      r(40, 60),
      r(55, 60),
      r(45, 75),
      r(45, 63),
    ],
    ["rows made ahead reach what is wanted", r(45, 73), r(55, 60), r(45, 75), r(45, 75)],
    ["made rows that left what is wanted are dropped", r(0, 40), r(30, 35), r(20, 45), r(20, 43)],
    ["a jump far away: only the visible rows and a few either side", r(0, 30), r(500, 510), r(480, 530), r(497, 513)],
    ["made rows just next to the visible ones are kept", r(0, 9), r(10, 14), r(0, 30), r(0, 17)],
    ["at the list's ends nothing is asked beyond what is wanted", r(0, -1), r(0, 3), r(0, 5), r(0, 5)],
    ["an empty list", r(0, 10), r(0, -1), r(0, -1), r(0, -1)],
  ])("%s", (_, made, visible, wanted, expected) => {
    expect(nextRange(made, visible, wanted, 3)).toEqual(expected);
  });
});
