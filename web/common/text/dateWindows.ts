// A list's date filter (the feed's, "Shared with me"'s) as windows of local
// calendar days: from a day's 00:00 up to (not including) a later day's 00:00;
// and a list's items by their local day.
import { formatLongDate } from "./formats";

export type DateFilter = "all" | "today" | "week" | "custom";

export interface CustomDays {
  start: Date | null;
  end: Date | null;
}

export interface DayWindow {
  from: Date;
  until: Date;
}

/** Local midnight of the day `offset` days after the day of `moment`. */
export function startOfDay(moment: Date, offset = 0): Date {
  return new Date(moment.getFullYear(), moment.getMonth(), moment.getDate() + offset);
}

/** The window a filter keeps; null for "all" (and for a custom range without both days). */
export function dateWindow(filter: DateFilter, custom: CustomDays, now = new Date()): DayWindow | null {
  switch (filter) {
    case "today":
      return { from: startOfDay(now), until: startOfDay(now, 1) };
    case "week":
      return { from: startOfDay(now, -7), until: startOfDay(now, 1) };
    case "custom":
      return custom.start && custom.end ? { from: startOfDay(custom.start), until: startOfDay(custom.end, 1) } : null;
    default:
      return null;
  }
}

export function inWindow(moment: Date, window: DayWindow): boolean {
  return moment >= window.from && moment < window.until;
}

const dayKey = (day: Date) =>
  `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;

// Each day's long date, made once per locale: a list grown by a page is
// grouped again, days already shown included.
const longDates = new Map<string, string>();
function longDate(key: string, day: Date, locale: string | undefined): string {
  const cached = `${locale ?? ""}|${key}`;
  let text = longDates.get(cached);
  if (text === undefined) {
    text = formatLongDate(day, locale);
    longDates.set(cached, text);
  }
  return text;
}

/** Items by the local calendar day of their moment ("Today, …", "Yesterday, …" or the long date), newest day first. */
export function groupByLocalDay<T>(
  items: readonly T[],
  momentOf: (item: T) => Date | null,
  now = new Date(),
  locale?: string,
) {
  const today = dayKey(now);
  const yesterday = dayKey(startOfDay(now, -1));
  const groups = new Map<string, { day: Date; items: T[] }>();
  for (const item of items) {
    const moment = momentOf(item);
    if (!moment) continue;
    const key = dayKey(moment);
    const group = groups.get(key) ?? { day: startOfDay(moment), items: [] };
    group.items.push(item);
    groups.set(key, group);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0))
    .map(([key, { day, items: dayItems }]) => {
      const long = longDate(key, day, locale);
      const title = key === today ? `Today, ${long}` : key === yesterday ? `Yesterday, ${long}` : long;
      return { key, title, items: dayItems };
    });
}
