// The indicator window's remembered place and its default place.
const INDICATOR_POSITION_KEY = "nemba_recording_indicator_pos_v1";
export const INDICATOR_WIDTH = 200;
export const INDICATOR_WIDE_WIDTH = 320;
export const INDICATOR_HEIGHT = 44;
const RIGHT_MARGIN = 24;
const TOP = 56;

export interface Point {
  x: number;
  y: number;
}

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** @internal */
export function parseSavedPosition(text: string | null): Point | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as { x?: unknown; y?: unknown } | null;
    if (value && typeof value === "object" && isNumber(value.x) && isNumber(value.y)) return { x: value.x, y: value.y };
  } catch {
    // Not JSON: no saved place.
  }
  return null;
}

export function readSavedPosition(): Point | null {
  try {
    return parseSavedPosition(localStorage.getItem(INDICATOR_POSITION_KEY));
  } catch {
    return null;
  }
}

export function savePosition(physical: Point, scale: number): void {
  const s = scale > 0 ? scale : 1;
  try {
    localStorage.setItem(
      INDICATOR_POSITION_KEY,
      JSON.stringify({ x: Math.round(physical.x / s), y: Math.round(physical.y / s) }),
    );
  } catch {
    // Best effort.
  }
}

/** The default place from the primary monitor (width in physical pixels). */
export function defaultPosition(monitor: { size: { width: number }; scaleFactor?: number } | null): Point {
  if (!monitor) return { x: 100, y: TOP };
  const scale = monitor.scaleFactor && monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  return { x: Math.max(0, Math.round(monitor.size.width / scale - INDICATOR_WIDTH - RIGHT_MARGIN)), y: TOP };
}
