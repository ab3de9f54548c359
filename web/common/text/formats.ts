// The display formats of times, dates, durations and sizes. The durations
// differ on purpose: the feed counts whole minutes (75:03), the recorder and
// the player show the hours as they are (1:02:03), and the transcript's stamps
// keep every field at two digits (01:02:03).

const pad2 = (n: number) => String(n).padStart(2, "0");
const DAY_MS = 86_400_000;

// Making a date format is far dearer than using one, and the feed formats
// every row's time: each format is made once per locale.
const formats = new Map<string, Intl.DateTimeFormat>();
function dateFormat(locale: string | undefined, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale ?? ""}|${JSON.stringify(options)}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formats.set(key, format);
  }
  return format;
}

/** A moment in one of the formats below; nothing for a moment that cannot be read. */
function formatted(moment: Date, options: Intl.DateTimeFormatOptions, locale?: string): string {
  return Number.isNaN(moment.getTime()) ? "" : dateFormat(locale, options).format(moment);
}

const TIME = { hour: "numeric", minute: "2-digit" } as const;
const WEEKDAY = { weekday: "short" } as const;
const MONTH_DAY = { month: "short", day: "numeric" } as const;
const MONTH_DAY_TIME = { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" } as const;
const WEEKDAY_MONTH_DAY = { weekday: "short", month: "short", day: "numeric" } as const;
const WEEKDAY_MONTH_DAY_YEAR = { weekday: "short", month: "short", day: "numeric", year: "numeric" } as const;
const MONTH_DAY_YEAR = { month: "short", day: "numeric", year: "numeric" } as const;
const LONG_DATE = { weekday: "long", month: "long", day: "numeric", year: "numeric" } as const;

/** "2:05 PM" in the local format. */
export const formatClock = (moment: Date, locale?: string) => formatted(moment, TIME, locale);

/** "14:05" today, "Tue at 14:05" within a week, else "Mar 3 at 14:05"; nothing for no moment. */
export function formatRelativeTime(iso: string | null | undefined, now = new Date(), locale?: string): string {
  if (!iso) return "";
  const moment = new Date(iso);
  if (Number.isNaN(moment.getTime())) return "";
  const days = Math.floor((now.getTime() - moment.getTime()) / DAY_MS);
  const time = formatClock(moment, locale);
  if (days === 0 && moment.getDate() === now.getDate()) return time;
  if (days < 7) return `${dateFormat(locale, WEEKDAY).format(moment)} at ${time}`;
  return `${dateFormat(locale, MONTH_DAY).format(moment)} at ${time}`;
}

/** "Mar 3" in the local format. */
export function formatShortDate(day: Date, locale?: string): string {
  return formatted(day, MONTH_DAY, locale);
}

/** "Mar 3, 2:05 PM" in the local format. */
export function formatShortDateTime(moment: Date, locale?: string): string {
  return formatted(moment, MONTH_DAY_TIME, locale);
}

/** "Tue, Mar 3", or with the year "Tue, Mar 3, 2026", in the local format. */
export function formatWeekdayDate(day: Date, withYear = false, locale?: string): string {
  return formatted(day, withYear ? WEEKDAY_MONTH_DAY_YEAR : WEEKDAY_MONTH_DAY, locale);
}

/** "Mar 3, 2026" in the local format. */
export function formatShortDateWithYear(day: Date, locale?: string): string {
  return formatted(day, MONTH_DAY_YEAR, locale);
}

/** "Tuesday, March 3, 2026" in the local format. */
export function formatLongDate(day: Date, locale?: string): string {
  return formatted(day, LONG_DATE, locale);
}

/** A recording's length as its note keeps it: whole seconds, the nearest. */
export const noteSeconds = (seconds: number): number => Math.round(seconds);

/** Whole minutes and padded seconds ("75:03" for 4503 s); nothing for none or 0. */
export function formatMinutes(seconds: number | null | undefined): string {
  if (!seconds || !Number.isFinite(seconds) || seconds <= 0) return "";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${pad2(whole % 60)}`;
}

function clockParts(seconds: number) {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return { h: Math.floor(whole / 3600), m: Math.floor((whole % 3600) / 60), s: whole % 60 };
}

/** A recording's length or a player's position: 02:03, 1:02:03. */
export function formatDuration(seconds: number): string {
  const { h, m, s } = clockParts(seconds);
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

/** A transcript time stamp: 00:05, 01:02:03. */
export function formatTimestamp(seconds: number): string {
  const { h, m, s } = clockParts(seconds);
  return h > 0 ? `${pad2(h)}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

/** "980 B", "1.5 KB", "12.0 MB", "2.1 GB". */
export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 ** 2) return `${(bytes / 1024).toFixed(1)} KB`;
  if (bytes < 1024 ** 3) return `${(bytes / 1024 ** 2).toFixed(1)} MB`;
  return `${(bytes / 1024 ** 3).toFixed(1)} GB`;
}
