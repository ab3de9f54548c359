// The page event that tells the calendar poller to poll at once, raised after
// a manual calendar sync.
const CALENDARS_RESYNCED = "nemba:calendars-resynced";

export function notifyCalendarsResynced(): void {
  try {
    window.dispatchEvent(new Event(CALENDARS_RESYNCED));
  } catch {
    // Nothing listens outside a page.
  }
}

/** Calls `listener` on every resync; returns the function that stops it. */
export function onCalendarsResynced(listener: () => void): () => void {
  window.addEventListener(CALENDARS_RESYNCED, listener);
  return () => window.removeEventListener(CALENDARS_RESYNCED, listener);
}
