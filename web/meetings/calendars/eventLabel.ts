// How an event's start is written on the chip and in the meeting list, and
// which join addresses may be offered.
import { formatClock, formatWeekdayDate } from "../../common/text/formats";

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/** "Today · 9:30", "Mon, Dec 14 · All day", "Wed, Jan 6, 2027 · 14:05". */
export function eventDateLabel(startTime: string, allDay: boolean, now = new Date()): string {
  const start = new Date(startTime);
  const time = allDay ? "All day" : formatClock(start);
  if (sameDay(start, now)) return `Today · ${time}`;
  return `${formatWeekdayDate(start, start.getFullYear() !== now.getFullYear())} · ${time}`;
}

/** The meeting's join address when it is a web address (http or https), else null. */
export function joinableUrl(address: unknown): string | null {
  if (typeof address !== "string" || !address) return null;
  try {
    const { protocol } = new URL(address);
    return protocol === "https:" || protocol === "http:" ? address : null;
  } catch {
    return null;
  }
}
