// A list's date filter (the feed's, "Shared with me"'s) as windows of local
// calendar days: from a day's 00:00 up to (not including) a later day's 00:00.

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
