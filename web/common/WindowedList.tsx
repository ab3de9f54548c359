// A long list of rows of varying height of which only those near the visible
// part of the scrolling area are made: the rest are stood in for by two
// spacers of their estimated, and once seen measured, heights. A row is
// measured again whenever it is made, so changed rows correct themselves.
// Measured heights are kept by the row's key, so rows put in or taken out
// above keep theirs, and the row at the top of the view stays where it is.
import "./windowedList.css";
import { type ReactNode, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { buildHeightTree, type HeightTree, rowAt, rowTop, setRowHeight } from "./heightTree";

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

const byIndex = (index: number) => String(index);

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** The rows made and the heights of the spacers around them. */
interface Shown {
  first: number;
  last: number;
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

const NOTHING: Shown = { first: 0, last: -1, above: 0, below: 0 };
const sameShown = (a: Shown, b: Shown) =>
  a.first === b.first && a.last === b.last && a.above === b.above && a.below === b.below;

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

  /** Where the list's top is above the top of the view (negative while the list starts lower down). */
  const viewTop = useCallback(() => {
    const list = root.current!;
    const area = scrollingAncestor(list);
    return { area, top: (area ? area.getBoundingClientRect().top : 0) - list.getBoundingClientRect().top };
  }, []);

  const update = useCallback(() => {
    const list = root.current;
    const { tree } = layout.current;
    if (!list) return;
    if (tree.count === 0) {
      setShown((current) => (sameShown(current, NOTHING) ? current : NOTHING));
      return;
    }
    const { area, top } = viewTop();
    const viewHeight = area ? area.clientHeight : window.innerHeight;
    if (viewHeight <= 0) return;
    const first = rowAt(tree, Math.max(0, top - OVERSCAN_PX));
    const last = rowAt(tree, Math.max(0, top + viewHeight + OVERSCAN_PX));
    const next = {
      first,
      last,
      above: rowTop(tree, first),
      below: rowTop(tree, tree.count) - rowTop(tree, last + 1),
    };
    setShown((current) => (sameShown(current, next) ? current : next));
  }, [viewTop]);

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
    const area = scrollingAncestor(list);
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
    };
  }, [update]);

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
