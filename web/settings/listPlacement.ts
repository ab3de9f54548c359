// Where a drop-down list opens beside its button so that it stays inside the
// window: below the button when the list fits there (above first for a list
// that prefers it), else on the side with more room, never taller than that
// room; its right edge at the button's, moved left or right to stay inside.

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface Placement {
  top: number;
  left: number;
  maxHeight: number;
}

// Space kept between the list and the window's edges, and between the list and its button.
/** @internal */
export const EDGE_PX = 8;
const GAP_PX = 4;

export function listPlacement(
  button: Box,
  window: { width: number; height: number },
  list: { width: number; height: number },
  preferAbove = false,
): Placement {
  const below = window.height - EDGE_PX - (button.bottom + GAP_PX);
  const above = button.top - GAP_PX - EDGE_PX;
  const fitsBelow = list.height <= below;
  const fitsAbove = list.height <= above;
  const upwards = preferAbove ? fitsAbove || (!fitsBelow && above > below) : !fitsBelow && (fitsAbove || above > below);
  const maxHeight = Math.max(0, upwards ? above : below);
  const height = Math.min(list.height, maxHeight);
  const top = upwards ? button.top - GAP_PX - height : button.bottom + GAP_PX;
  const widest = Math.max(EDGE_PX, window.width - EDGE_PX - list.width);
  const left = Math.min(Math.max(EDGE_PX, button.right - list.width), widest);
  return { top, left, maxHeight };
}
