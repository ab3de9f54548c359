// A long list of rows of varying height of which only those near the visible
// part of the scrolling area are made: the rest are stood in for by two
// spacers of their estimated, and once seen measured, heights. A row is
// measured again whenever it is made, so changed rows correct themselves.
// Measured heights are kept by the row's key, so rows put in or taken out
// above keep theirs, and the row at the top of the view stays where it is.
// The rows on screen are made at once, those around them a few per task.
import "./windowedList.css";
import { type ReactNode, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { buildHeightTree, type HeightTree, rowAt, rowTop, setRowHeight } from "./heightTree";
import { NO_ROWS, nextRange, type RowRange, sameRange } from "./rowRange";

export interface WindowedListProps {
  count: number;
  /** The height a row is assumed to have until it has been measured, for the list's width. */
  estimate: (index: number, width: number) => number;
  renderRow: (index: number) => ReactNode;
  /** What identifies a row across changes of the list; its index unless given. */
  rowKey?: (index: number) => string;
  className?: string;
}

// How far beyond the visible part rows are still made, in pixels.
const OVERSCAN_PX = 600;
// Rows made before the visible part can be measured.
const FIRST_ROWS = 30;
// Rows beyond the visible part made in one task on each side: a page put
// under the view, or a jump, would otherwise make some twenty rows (and lay
// them out) in the task that brought it.
const AHEAD_PER_TASK = 3;

const byIndex = (index: number) => String(index);

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** The rows made and the heights of the spacers around them. */
interface Shown extends RowRange {
  above: number;
  below: number;
}

interface Layout {
  keys: string[];
  tree: HeightTree;
  /** Measured heights by row key, for the width they were measured at. */
  measured: Map<string, number>;
  width: number;
}

const NOTHING: Shown = { ...NO_ROWS, above: 0, below: 0 };
const sameShown = (a: Shown, b: Shown) => sameRange(a, b) && a.above === b.above && a.below === b.below;

export function WindowedList({ count, estimate, renderRow, rowKey = byIndex, className = "" }: WindowedListProps) {
  const root = useRef<HTMLDivElement>(null);
  const layout = useRef<Layout>({
    keys: [],
    tree: buildHeightTree(new Float64Array(0)),
    measured: new Map(),
    width: 0,
  });
  const [width, setWidth] = useState(0);
  const [shown, setShown] = useState<Shown>({ first: 0, last: Math.min(count, FIRST_ROWS) - 1, above: 0, below: 0 });
  // The rows last asked for, and the task that makes more of those wanted.
  const made = useRef<RowRange>(shown);
  const more = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The scrolling area (null: the window), found once.
  const scroller = useRef<HTMLElement | null | undefined>(undefined);

  const scrollArea = useCallback(() => {
    if (scroller.current === undefined) scroller.current = scrollingAncestor(root.current!);
    return scroller.current;
  }, []);

  /** Where the list's top is above the top of the view (negative while the list starts lower down). */
  const viewTop = useCallback(() => {
    const area = scrollArea();
    return { area, top: (area ? area.getBoundingClientRect().top : 0) - root.current!.getBoundingClientRect().top };
  }, [scrollArea]);

  const show = useCallback((next: Shown) => {
    made.current = next;
    setShown((current) => (sameShown(current, next) ? current : next));
  }, []);

  /**
   * Brings the rows made up to the view: all those on screen, and `ahead` more
   * of those around it on each side (the rest in a task of its own).
   */
  const place = useCallback(
    (ahead: number) => {
      const list = root.current;
      const { tree } = layout.current;
      if (!list) return false;
      if (tree.count === 0) {
        show(NOTHING);
        return false;
      }
      const { area, top } = viewTop();
      const viewHeight = area ? area.clientHeight : window.innerHeight;
      if (viewHeight <= 0) return false;
      const row = (y: number) => rowAt(tree, Math.max(0, y));
      const wanted = { first: row(top - OVERSCAN_PX), last: row(top + viewHeight + OVERSCAN_PX) };
      const visible = { first: row(top), last: row(top + viewHeight) };
      const { first, last } = nextRange(made.current, visible, wanted, ahead);
      show({ first, last, above: rowTop(tree, first), below: rowTop(tree, tree.count) - rowTop(tree, last + 1) });
      return !sameRange({ first, last }, wanted);
    },
    [viewTop, show],
  );

  const update = useCallback(() => {
    if (!place(0) || more.current !== null) return;
    const makeMore = () => {
      more.current = place(AHEAD_PER_TASK) ? setTimeout(makeMore, 0) : null;
    };
    more.current = setTimeout(makeMore, 0);
  }, [place]);

  // The rows changed: their heights are laid out afresh, measured ones kept.
  // The row at the top of the view keeps its place on screen.
  useLayoutEffect(() => {
    const list = root.current;
    const before = layout.current;
    if (before.width !== width) before.measured.clear();
    const keys = Array.from({ length: count }, (_, i) => rowKey(i));
    const heights = new Float64Array(count);
    for (let i = 0; i < count; i++) heights[i] = before.measured.get(keys[i]) ?? estimate(i, width);
    const tree = buildHeightTree(heights);
    if (list && before.tree.count > 0 && count > 0) {
      const { area, top } = viewTop();
      const anchor = rowAt(before.tree, Math.max(0, top));
      const moved = keys.indexOf(before.keys[anchor]);
      if (area && moved >= 0 && top > 0) {
        const shift = rowTop(tree, moved) - rowTop(before.tree, anchor);
        if (Math.abs(shift) >= 0.5) area.scrollTop += shift;
      }
    }
    layout.current = { keys, tree, measured: before.measured, width };
    update();
  }, [count, rowKey, estimate, width, viewTop, update]);

  useEffect(() => {
    const list = root.current;
    if (!list) return;
    const area = scrollArea();
    const target: HTMLElement | Window = area ?? window;
    target.addEventListener("scroll", update, { passive: true });
    // Rows wrap anew at another width: what was measured no longer holds.
    const resize = new ResizeObserver(() => {
      setWidth(list.clientWidth);
      update();
    });
    resize.observe(list);
    if (area) resize.observe(area);
    return () => {
      target.removeEventListener("scroll", update);
      resize.disconnect();
      if (more.current !== null) clearTimeout(more.current);
      more.current = null;
    };
  }, [scrollArea, update]);

  // Measure the rows just made. A row above the visible part that turned out
  // taller or shorter than assumed moves the scroll position with it, so that
  // what is on screen stays where it is.
  useLayoutEffect(() => {
    const list = root.current;
    const { tree, keys, measured } = layout.current;
    if (!list || tree.count === 0) return;
    const { area, top } = viewTop();
    let changed = false;
    let shiftAbove = 0;
    for (const row of list.querySelectorAll<HTMLElement>(":scope > [data-row]")) {
      const index = Number(row.dataset.row);
      if (index >= tree.count) continue;
      const height = row.getBoundingClientRect().height;
      if (height === 0) continue;
      measured.set(keys[index], height);
      const before = tree.heights[index];
      if (Math.abs(before - height) < 0.5) continue;
      if (rowTop(tree, index) + before <= top) shiftAbove += height - before;
      setRowHeight(tree, index, height);
      changed = true;
    }
    if (!changed) return;
    if (shiftAbove !== 0 && area) area.scrollTop += shiftAbove;
    update();
  }, [shown, renderRow, viewTop, update]);

  const first = Math.min(shown.first, count);
  const end = Math.min(shown.last, count - 1);
  const rows: ReactNode[] = [];
  for (let i = first; i <= end; i++) {
    rows.push(
      <div key={rowKey(i)} data-row={i}>
        {renderRow(i)}
      </div>,
    );
  }
  return (
    <div ref={root} className={`windowed-list ${className}`.trim()}>
      <div style={{ height: shown.above }} aria-hidden />
      {rows}
      <div style={{ height: shown.below }} aria-hidden />
    </div>
  );
}
