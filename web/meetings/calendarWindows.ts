// The time windows and row ranges of the event queries. Bounds are ISO 8601
// UTC texts with milliseconds, computed from the clock in milliseconds.

const HOUR_MS = 60 * 60 * 1000;
const MINUTE_MS = 60 * 1000;

export interface TimeWindow {
  from: string;
  to: string;
}

const iso = (ms: number) => new Date(ms).toISOString();

/** From `hoursBack` before now to `hoursAhead` after it, both ends included. */
export function upcomingWindow(nowMs: number, hoursAhead: number, hoursBack: number): TimeWindow {
  return { from: iso(nowMs - hoursBack * HOUR_MS), to: iso(nowMs + hoursAhead * HOUR_MS) };
}

/** The starts a recording's note is linked to: 15 minutes before the moment to 2 hours after, both included. */
export function autoLinkWindow(momentMs: number): TimeWindow {
  return { from: iso(momentMs - 15 * MINUTE_MS), to: iso(momentMs + 2 * HOUR_MS) };
}

/** The inclusive row range of one page. */
export function pageRange(offset: number, pageSize: number): { first: number; last: number } {
  return { first: offset, last: offset + pageSize - 1 };
}
