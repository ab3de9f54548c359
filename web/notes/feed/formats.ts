// The feed's display formats. Each is its own helper on purpose: the note
// page and the recorder show durations and sizes in formats of their own.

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

const TIME = { hour: "numeric", minute: "2-digit" } as const;
const WEEKDAY = { weekday: "short" } as const;
const MONTH_DAY = { month: "short", day: "numeric" } as const;
const MONTH_DAY_YEAR = { month: "short", day: "numeric", year: "numeric" } as const;
const LONG_DATE = { weekday: "long", month: "long", day: "numeric", year: "numeric" } as const;

/** "2:05 PM" in the local format. */
export const formatClock = (moment: Date, locale?: string) => dateFormat(locale, TIME).format(moment);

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

/** Whole minutes and padded seconds ("75:03" for 4503 s); nothing for none or 0. */
export function formatMinutes(seconds: number | null | undefined): string {
  if (!seconds || !Number.isFinite(seconds) || seconds <= 0) return "";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${pad2(whole % 60)}`;
}

/** "980 B", "1.5 KB", "12.0 MB", "2.1 GB". */
export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 ** 2) return `${(bytes / 1024).toFixed(1)} KB`;
  if (bytes < 1024 ** 3) return `${(bytes / 1024 ** 2).toFixed(1)} MB`;
  return `${(bytes / 1024 ** 3).toFixed(1)} GB`;
}

/** "Mar 3, 2026" in the local format. */
export function formatShortDateWithYear(day: Date, locale?: string): string {
  return dateFormat(locale, MONTH_DAY_YEAR).format(day);
}

/** "Mar 3" in the local format. */
export function formatShortDate(day: Date, locale?: string): string {
  return dateFormat(locale, MONTH_DAY).format(day);
}

/** "Tuesday, March 3, 2026" in the local format. */
export function formatLongDate(day: Date, locale?: string): string {
  return dateFormat(locale, LONG_DATE).format(day);
}
