// Which rows a windowed list makes next: every row on screen at once, and
// the rows around it it keeps ready a few at a time, so that rows put under
// the view (a further page) or a jump make only what is seen in one go.

/** Rows `first` to `last`, both included; empty when `last` < `first`. */
export interface RowRange {
  first: number;
  last: number;
}

export const NO_ROWS: RowRange = { first: 0, last: -1 };

/**
 * The rows to make next: all of `visible`, those of `made` still within
 * `wanted` when they join `visible`, and at most `ahead` more of `wanted` on
 * each side. `visible` lies within `wanted`.
 */
export function nextRange(made: RowRange, visible: RowRange, wanted: RowRange, ahead: number): RowRange {
  const keptFirst = Math.max(made.first, wanted.first);
  const keptLast = Math.min(made.last, wanted.last);
  const joins = keptFirst <= keptLast && keptFirst <= visible.last + 1 && keptLast >= visible.first - 1;
  const first = joins ? Math.min(keptFirst, visible.first) : visible.first;
  const last = joins ? Math.max(keptLast, visible.last) : visible.last;
  return { first: Math.max(wanted.first, first - ahead), last: Math.min(wanted.last, last + ahead) };
}

export const sameRange = (a: RowRange, b: RowRange) => a.first === b.first && a.last === b.last;
