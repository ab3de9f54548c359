// Which calendar events have had their toast, kept in browser storage so a
// reload or a second poll never toasts the same start twice. A mark holds the
// start it was made for: a moved event is toasted again.
const KEY = "nemba_desktop_calendar_notified_v2";
const OLD_KEY = "nemba_desktop_calendar_notified_v1";

/** @internal */
export const MAX_MARKS = 200;
const MARK_AGE_LIMIT_MS = 48 * 60 * 60 * 1000;

interface NotifiedMark {
  startIso: string;
  ts: number;
}

type NotifiedMarks = Record<string, NotifiedMark>;

const isMark = (value: unknown): value is NotifiedMark =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as NotifiedMark).startIso === "string" &&
  typeof (value as NotifiedMark).ts === "number";

/** @internal */
export function readMarks(): NotifiedMarks {
  try {
    if (localStorage.getItem(OLD_KEY) !== null) localStorage.removeItem(OLD_KEY);
  } catch {
    // The older key only wastes space.
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(localStorage.getItem(KEY) ?? "null");
  } catch {
    return {};
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
  const marks: NotifiedMarks = {};
  for (const [id, value] of Object.entries(parsed))
    if (isMark(value)) marks[id] = { startIso: value.startIso, ts: value.ts };
  return marks;
}

function writeMarks(marks: NotifiedMarks): void {
  try {
    localStorage.setItem(KEY, JSON.stringify(marks));
  } catch {
    // A lost mark at worst shows the toast once more.
  }
}

export function isNotified(eventId: string, startIso: string): boolean {
  return readMarks()[eventId]?.startIso === startIso;
}

/** Drops marks older than 48 hours; writes only when something went. */
export function pruneMarks(now = Date.now()): void {
  const marks = readMarks();
  let removed = false;
  for (const [id, mark] of Object.entries(marks)) {
    if (now - mark.ts > MARK_AGE_LIMIT_MS) {
      delete marks[id];
      removed = true;
    }
  }
  if (removed) writeMarks(marks);
}

export function markNotified(eventId: string, startIso: string, now = Date.now()): void {
  const marks = readMarks();
  marks[eventId] = { startIso, ts: now };
  const ids = Object.keys(marks);
  if (ids.length > MAX_MARKS) {
    ids.sort((a, b) => marks[a].ts - marks[b].ts);
    for (const id of ids.slice(0, ids.length - MAX_MARKS)) delete marks[id];
  }
  writeMarks(marks);
}
