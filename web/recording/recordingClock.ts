// The recording's clock: the whole seconds recorded so far, paused time left
// out, told to the listener while the recording runs. The seconds are
// counted on the monotonic clock, as the indicator window counts its own:
// the wall clock may be set or slewed while recording, and the two windows
// would drift apart. The wall clock only dates the start.

const TICK_MS = 250;

const monotonicMs = () => performance.now();

export function createRecordingClock(
  now: () => number,
  onTick: (elapsed: number) => void,
  elapsedNow: () => number = monotonicMs,
) {
  let startedAt = 0;
  let countFrom = 0;
  let pausedTotal = 0;
  let pausedAt = 0;
  let ticker: ReturnType<typeof setInterval> | null = null;

  function stop() {
    if (ticker) clearInterval(ticker);
    ticker = null;
  }

  function tick() {
    stop();
    ticker = setInterval(() => onTick(Math.floor((elapsedNow() - countFrom - pausedTotal) / 1000)), TICK_MS);
  }

  return {
    /** `alreadyMs`: time recorded before this page took the recording up. */
    start(alreadyMs = 0) {
      startedAt = now() - alreadyMs;
      countFrom = elapsedNow() - alreadyMs;
      pausedTotal = 0;
      pausedAt = 0;
      tick();
    },
    pause() {
      stop();
      pausedAt = elapsedNow();
    },
    resume() {
      if (pausedAt) {
        pausedTotal += elapsedNow() - pausedAt;
        pausedAt = 0;
      }
      tick();
    },
    stop,
    /** When the current (or last) recording started, 0 before the first. */
    startedAt: () => startedAt,
  };
}
