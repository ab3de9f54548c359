// The heights of a long list's rows in a Fenwick tree: a row's height changes,
// a row's top and the row at a given height are found, each in O(log n).

export interface HeightTree {
  readonly count: number;
  /** Each row's height. */
  readonly heights: Float64Array;
  /** Partial sums: entry i holds the heights of rows i - (i & -i) to i - 1. */
  readonly sums: Float64Array;
}

export function buildHeightTree(heights: Float64Array): HeightTree {
  const count = heights.length;
  const sums = new Float64Array(count + 1);
  for (let i = 1; i <= count; i++) {
    sums[i] += heights[i - 1];
    const parent = i + (i & -i);
    if (parent <= count) sums[parent] += sums[i];
  }
  return { count, heights, sums };
}

export function setRowHeight(tree: HeightTree, index: number, height: number): void {
  const delta = height - tree.heights[index];
  if (delta === 0) return;
  tree.heights[index] = height;
  for (let i = index + 1; i <= tree.count; i += i & -i) tree.sums[i] += delta;
}

/** The top of row `index`: the heights of the rows before it (the whole list's for `count`). */
export function rowTop(tree: HeightTree, index: number): number {
  let sum = 0;
  for (let i = Math.min(index, tree.count); i > 0; i -= i & -i) sum += tree.sums[i];
  return sum;
}

/** The row at `y`: the last whose top is at most `y` (the first above the list, the last below it). */
export function rowAt(tree: HeightTree, y: number): number {
  const { count, sums } = tree;
  if (count === 0) return 0;
  let row = 0;
  let rest = y;
  for (let step = 1 << Math.floor(Math.log2(count)); step > 0; step >>= 1) {
    const next = row + step;
    if (next <= count && sums[next] <= rest) {
      row = next;
      rest -= sums[next];
    }
  }
  return Math.min(row, count - 1);
}
