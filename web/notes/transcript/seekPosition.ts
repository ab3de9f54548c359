// Where on the player's bar a press lands, in seconds of the recording.

/** The inner box of the bar, in the same coordinates as the press. */
export interface BarBox {
  left: number;
  width: number;
}

/** The position that a press at `clientX` stands for: its share of the bar's inner width times `length`. */
export function positionAt(clientX: number, bar: BarBox, length: number): number {
  if (!(bar.width > 0) || !(length > 0)) return 0;
  const share = Math.min(Math.max((clientX - bar.left) / bar.width, 0), 1);
  return share * length;
}
