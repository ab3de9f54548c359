// The calendar toasts waiting to be shown in this window: each poll hands the
// upcoming events to `scheduleMeetingToasts`, which keeps one timer per event
// that starts within the next 90 seconds, set to fire 10 seconds before it.
import { isDesktopShell } from "../../shell/native";
import type { CalendarEvent } from "../calendarTypes";
import { isNotified, markNotified } from "./notifiedMarks";
import { getNotifyCalendarEvents } from "./notifySetting";
import { spawnMeetingToast } from "./toastWindow";

const LEAD_S = 10;
const HORIZON_S = 90;
const LATE_LIMIT_S = 5;
const IMMINENT_MS = 60_000;

interface Scheduled {
  timer: ReturnType<typeof setTimeout>;
  start: string;
}

const scheduled = new Map<string, Scheduled>();
// Raised by `cancelScheduledToasts`, so a timer already on its way stops
// before it shows anything for a user who has gone.
let generation = 0;

function cancel(id: string): void {
  const entry = scheduled.get(id);
  if (!entry) return;
  clearTimeout(entry.timer);
  scheduled.delete(id);
}

/** Cancels every scheduled toast (the user signed out or changed). */
export function cancelScheduledToasts(): void {
  generation += 1;
  for (const id of [...scheduled.keys()]) cancel(id);
}

export function isCalendarToastImminent(now = Date.now()): boolean {
  for (const { start } of scheduled.values()) {
    const at = Date.parse(start);
    if (Math.abs(at - now) < IMMINENT_MS) return true;
  }
  return false;
}

async function fire(event: CalendarEvent, start: string, isBusy: () => boolean, born: number): Promise<void> {
  scheduled.delete(event.id);
  if (isNotified(event.id, start) || isBusy()) return;
  const notify = await getNotifyCalendarEvents();
  if (born !== generation) return;
  if (!notify) {
    markNotified(event.id, start);
    return;
  }
  try {
    await spawnMeetingToast({ id: event.id, title: event.title || "Meeting", start, joinUrl: event.conference_url });
  } catch (error) {
    console.error("[MeetingToast] spawn failed:", error);
    return;
  }
  markNotified(event.id, start);
}

export function scheduleMeetingToasts(events: readonly CalendarEvent[], isBusy: () => boolean, now = Date.now()): void {
  if (!isDesktopShell()) return;
  const seen = new Set<string>();
  for (const event of events) {
    if (event.all_day) continue;
    seen.add(event.id);
    const start = event.start_time;
    if (isNotified(event.id, start)) {
      cancel(event.id);
      continue;
    }
    const s = (Date.parse(start) - now) / 1000;
    if (!Number.isFinite(s) || s < -LATE_LIMIT_S || s > HORIZON_S) {
      cancel(event.id);
      continue;
    }
    const existing = scheduled.get(event.id);
    if (existing?.start === start) continue;
    if (existing) cancel(event.id);
    const born = generation;
    const timer = setTimeout(() => void fire(event, start, isBusy, born), Math.max(0, (s - LEAD_S) * 1000));
    scheduled.set(event.id, { timer, start });
  }
  for (const id of [...scheduled.keys()]) if (!seen.has(id)) cancel(id);
}
