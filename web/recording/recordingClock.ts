// The recording's clock: the whole seconds recorded so far, paused time left
// out, told to the listener while the recording runs.

const TICK_MS = 250;

export function createRecordingClock(now: () => number, onTick: (elapsed: number) => void) {
  let startedAt = 0;
  let pausedTotal = 0;
  let pausedAt = 0;
  let ticker: ReturnType<typeof setInterval> | null = null;

  function stop() {
    if (ticker) clearInterval(ticker);
    ticker = null;
  }

  function tick() {
    stop();
    ticker = setInterval(() => onTick(Math.floor((now() - startedAt - pausedTotal) / 1000)), TICK_MS);
  }

  return {
    /** `alreadyMs`: time recorded before this page took the recording up. */
    start(alreadyMs = 0) {
      startedAt = now() - alreadyMs;
      pausedTotal = 0;
      pausedAt = 0;
      tick();
    },
    pause() {
      stop();
      pausedAt = now();
    },
    resume() {
      if (pausedAt) {
        pausedTotal += now() - pausedAt;
        pausedAt = 0;
      }
      tick();
    },
    stop,
    /** When the current (or last) recording started, 0 before the first. */
    startedAt: () => startedAt,
  };
}
