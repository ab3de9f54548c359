import { describe, expect, it } from "vitest";
import { buildHeightTree, rowAt, rowTop, setRowHeight } from "./heightTree";

const naiveTop = (heights: number[], index: number) => heights.slice(0, index).reduce((a, b) => a + b, 0);
const naiveAt = (heights: number[], y: number) => {
  let row = 0;
  for (let i = 0; i < heights.length; i++) if (naiveTop(heights, i) <= y) row = i;
  return row;
};

describe("heightTree", () => {
  it.each([
    ["one row", [40]],
    ["a power of two", [10, 20, 30, 40, 50, 60, 70, 80]],
    ["an odd count with a row of no height", [5, 0, 17, 33, 8, 21, 2]],
    ["many rows", Array.from({ length: 1000 }, (_, i) => 20 + ((i * 37) % 61))],
  ])("answers tops and rows as the plain sums do, before and after changes (%s)", (_, start) => {
    const heights = [...start];
    const tree = buildHeightTree(Float64Array.from(heights));
    const check = () => {
      const total = naiveTop(heights, heights.length);
      for (const index of [0, 1, heights.length >> 1, heights.length - 1, heights.length])
        expect(rowTop(tree, index)).toBe(naiveTop(heights, index));
      for (const y of [-5, 0, 1, total / 3, total / 2, total - 1, total, total + 100])
        expect(rowAt(tree, y)).toBe(naiveAt(heights, y));
    };
    check();
    for (const [index, height] of [
      [0, 99],
      [heights.length - 1, 3],
      [heights.length >> 1, 0],
    ]) {
      heights[index] = height;
      setRowHeight(tree, index, height);
      check();
    }
  });

  it("has nothing to find in an empty list", () => {
    const tree = buildHeightTree(new Float64Array(0));
    expect(rowTop(tree, 0)).toBe(0);
    expect(rowAt(tree, 100)).toBe(0);
  });
});
