// The indicator window's clock. The main window pushes the recording's whole
// seconds about once a second; between pushes the pill counts on from the
// moment a push arrived. Every push is a lower bound of the recording's time
// (the main window had reached it before sending it), so a push that arrives
// late, or repeats a second the pill already shows, must not set the clock
// back: the anchor that is further on is kept.

export interface ClockAnchor {
  /** Whole seconds of the push the clock counts from. */
  elapsed: number;
  /** When that push arrived (monotonic milliseconds). */
  at: number;
  /** False while paused: the clock stands still. */
  running: boolean;
}

/** A push older than this (in seconds behind the clock) counts as a new start. */
const STALE_PUSH_SECONDS = 2;

/** The seconds the clock shows at `now`. */
export function clockSeconds(anchor: ClockAnchor, now: number): number {
  return anchor.running ? anchor.elapsed + Math.max(0, now - anchor.at) / 1000 : anchor.elapsed;
}

/** The anchor after a push of `elapsed` whole seconds arriving at `now`. */
export function anchorAfterPush(
  anchor: ClockAnchor,
  push: { elapsed: number; running: boolean },
  now: number,
): ClockAnchor {
  const fresh = { elapsed: push.elapsed, at: now, running: push.running };
  if (!anchor.running || !push.running) return fresh;
  const ahead = clockSeconds(anchor, now) - push.elapsed;
  return ahead >= 0 && ahead < STALE_PUSH_SECONDS ? anchor : fresh;
}
