// The texts and badges of a task: dates, the relative due time, and the
// urgency and status badges (an unknown value shows as the mildest one).
import { formatShortDateTime } from "../common/text/formats";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const dateOf = (iso: string | null | undefined): Date | null => {
  if (!iso) return null;
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? null : date;
};

/** "Mon, Mar 14, 2025, 9:30 AM" in the user's locale; "" for no value. */
export function longDateText(iso: string | null | undefined): string {
  const date = dateOf(iso);
  if (!date) return "";
  return date.toLocaleString(undefined, {
    weekday: "short",
    month: "short",
    day: "numeric",
    year: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}

/** "Mar 14, 9:30 AM" in the user's locale; "" for no value. */
export function shortDateText(iso: string | null | undefined): string {
  const date = dateOf(iso);
  if (!date) return "";
  return formatShortDateTime(date);
}

/** "in 3h", "2d ago", "Now", "Just now": the largest whole unit of the distance to the due time. */
export function relativeDueText(dueIso: string, now: number = Date.now()): string {
  const due = dateOf(dueIso);
  if (!due) return "";
  const distance = due.getTime() - now;
  const size = Math.abs(distance);
  const past = distance < 0;
  const amount =
    size >= DAY
      ? `${Math.floor(size / DAY)}d`
      : size >= HOUR
        ? `${Math.floor(size / HOUR)}h`
        : size >= MINUTE
          ? `${Math.floor(size / MINUTE)}m`
          : null;
  if (amount === null) return past ? "Just now" : "Now";
  return past ? `${amount} ago` : `in ${amount}`;
}

type Tone = "red" | "amber" | "blue" | "green" | "grey";
export interface Badge {
  label: string;
  tone: Tone;
}

const URGENCY_BADGES: Record<string, Badge> = {
  critical: { label: "Critical", tone: "red" },
  high: { label: "High", tone: "amber" },
  medium: { label: "Medium", tone: "blue" },
  low: { label: "Low", tone: "grey" },
};

const STATUS_BADGES: Record<string, Badge> = {
  pending: { label: "Pending", tone: "amber" },
  triggered: { label: "Triggered", tone: "blue" },
  completed: { label: "Completed", tone: "green" },
  dismissed: { label: "Dismissed", tone: "grey" },
};

export const urgencyBadge = (urgency: unknown): Badge =>
  (typeof urgency === "string" && URGENCY_BADGES[urgency]) || URGENCY_BADGES.low;
export const statusBadge = (status: unknown): Badge =>
  (typeof status === "string" && STATUS_BADGES[status]) || STATUS_BADGES.pending;
