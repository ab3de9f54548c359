// The feed's display formats. Each is its own helper on purpose: the note
// page and the recorder show durations and sizes in formats of their own.

const pad2 = (n: number) => String(n).padStart(2, "0");
const DAY_MS = 86_400_000;

function timeOfDay(moment: Date, locale?: string): string {
  return moment.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });
}

/** "14:05" today, "Tue at 14:05" within a week, else "Mar 3 at 14:05"; nothing for no moment. */
export function formatRelativeTime(iso: string | null | undefined, now = new Date(), locale?: string): string {
  if (!iso) return "";
  const moment = new Date(iso);
  if (Number.isNaN(moment.getTime())) return "";
  const days = Math.floor((now.getTime() - moment.getTime()) / DAY_MS);
  const time = timeOfDay(moment, locale);
  if (days === 0 && moment.getDate() === now.getDate()) return time;
  if (days < 7) return `${moment.toLocaleDateString(locale, { weekday: "short" })} at ${time}`;
  return `${moment.toLocaleDateString(locale, { month: "short", day: "numeric" })} at ${time}`;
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
  return day.toLocaleDateString(locale, { month: "short", day: "numeric", year: "numeric" });
}

/** "Mar 3" in the local format. */
export function formatShortDate(day: Date, locale?: string): string {
  return day.toLocaleDateString(locale, { month: "short", day: "numeric" });
}

/** "Tuesday, March 3, 2026" in the local format. */
export function formatLongDate(day: Date, locale?: string): string {
  return day.toLocaleDateString(locale, { weekday: "long", month: "long", day: "numeric", year: "numeric" });
}
