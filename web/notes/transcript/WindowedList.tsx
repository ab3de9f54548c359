// A long list of rows of varying height of which only those near the visible
// part of the scrolling area are made: the rest are stood in for by two
// spacers of their estimated, and once seen measured, heights. A row is
// measured again whenever it is made, so changed rows correct themselves.
import { type ReactNode, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useLatest } from "../../common/useLatest";

export interface WindowedListProps {
  count: number;
  /** The height a row is assumed to have until it has been measured, for the list's width. */
  estimate: (index: number, width: number) => number;
  renderRow: (index: number) => ReactNode;
  className?: string;
}

// How far beyond the visible part rows are still made, in pixels.
const OVERSCAN_PX = 600;
// Rows made before the visible part can be measured.
const FIRST_ROWS = 30;

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** The index of the last offset at most y (offsets ascend from 0). */
function indexAt(offsets: Float64Array, y: number, count: number): number {
  let lo = 0;
  let hi = count - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export function WindowedList({ count, estimate, renderRow, className = "" }: WindowedListProps) {
  const root = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [heights, setHeights] = useState<ReadonlyMap<number, number>>(new Map());
  const [range, setRange] = useState<[number, number]>([0, Math.min(count, FIRST_ROWS) - 1]);

  // Offsets of every row's top, with one more entry for the total height.
  const offsets = useMemo(() => {
    const table = new Float64Array(count + 1);
    for (let i = 0; i < count; i++) table[i + 1] = table[i] + (heights.get(i) ?? estimate(i, width));
    return table;
  }, [count, estimate, width, heights]);
  const latestOffsets = useLatest(offsets);

  const update = useCallback(() => {
    const list = root.current;
    if (!list || count === 0) return;
    const area = scrollingAncestor(list);
    const viewHeight = area ? area.clientHeight : window.innerHeight;
    if (viewHeight <= 0) return;
    const top = (area ? area.getBoundingClientRect().top : 0) - list.getBoundingClientRect().top;
    const table = latestOffsets.current;
    const first = indexAt(table, Math.max(0, top - OVERSCAN_PX), count);
    const last = indexAt(table, Math.max(0, top + viewHeight + OVERSCAN_PX), count);
    setRange((current) => (current[0] === first && current[1] === last ? current : [first, last]));
  }, [count, latestOffsets]);

  useEffect(() => {
    const list = root.current;
    if (!list) return;
    const area = scrollingAncestor(list);
    const target: HTMLElement | Window = area ?? window;
    target.addEventListener("scroll", update, { passive: true });
    const resize = new ResizeObserver(() => {
      // Rows wrap anew at another width: what was measured no longer holds.
      setWidth((current) => {
        if (current !== list.clientWidth) setHeights(new Map());
        return list.clientWidth;
      });
      update();
    });
    resize.observe(list);
    if (area) resize.observe(area);
    return () => {
      target.removeEventListener("scroll", update);
      resize.disconnect();
    };
  }, [update]);

  useLayoutEffect(update, [update, offsets]);

  // Measure the rows just made. A row above the visible part that turned out
  // taller or shorter than assumed moves the scroll position with it, so that
  // what is on screen stays where it is.
  useLayoutEffect(() => {
    const list = root.current;
    if (!list) return;
    const area = scrollingAncestor(list);
    const top = area ? area.getBoundingClientRect().top - list.getBoundingClientRect().top : 0;
    let next: Map<number, number> | null = null;
    let shiftAbove = 0;
    for (const row of list.querySelectorAll<HTMLElement>(":scope > [data-row]")) {
      const index = Number(row.dataset.row);
      const height = row.getBoundingClientRect().height;
      if (height === 0) continue;
      const before = heights.get(index) ?? estimate(index, width);
      if (Math.abs(before - height) < 0.5) continue;
      next ??= new Map(heights);
      next.set(index, height);
      if (offsets[index] + before <= top) shiftAbove += height - before;
    }
    if (!next) return;
    if (shiftAbove !== 0 && area) area.scrollTop += shiftAbove;
    setHeights(next);
  }, [heights, estimate, width, offsets, range, renderRow]);

  const [first, last] = range;
  const end = Math.min(last, count - 1);
  const rows: ReactNode[] = [];
  for (let i = first; i <= end; i++) {
    rows.push(
      <div key={i} data-row={i}>
        {renderRow(i)}
      </div>,
    );
  }
  return (
    <div ref={root} className={`windowed-list ${className}`.trim()}>
      <div style={{ height: offsets[first] ?? 0 }} aria-hidden />
      {rows}
      <div style={{ height: Math.max(0, offsets[count] - offsets[end + 1]) }} aria-hidden />
    </div>
  );
}
