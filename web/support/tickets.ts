// Feedback categories, ticket statuses and a ticket's age, as the help and
// tickets screens show them.
import { Bug, CheckCircle2, CircleDot, CircleHelp, Clock, type LucideIcon, MessageSquare, XCircle } from "lucide-react";

export type FeedbackCategory = "feedback" | "bug" | "help";
type TicketStatus = "open" | "in_progress" | "resolved" | "closed";

export interface CategoryInfo {
  id: FeedbackCategory;
  formLabel: string;
  ticketLabel: string;
  icon: LucideIcon;
  description: string;
  placeholder: string;
}

export const CATEGORIES: readonly CategoryInfo[] = [
  {
    id: "feedback",
    formLabel: "Feedback",
    ticketLabel: "Feedback",
    icon: MessageSquare,
    description: "Share ideas or suggestions",
    placeholder: "e.g. Feature suggestion for templates",
  },
  {
    id: "bug",
    formLabel: "Bug Report",
    ticketLabel: "Bug",
    icon: Bug,
    description: "Something isn't working",
    placeholder: "e.g. App crashes when recording",
  },
  {
    id: "help",
    formLabel: "Help",
    ticketLabel: "Help",
    icon: CircleHelp,
    description: "Need assistance",
    placeholder: "e.g. Can't access my notes",
  },
];

export interface StatusInfo {
  id: TicketStatus;
  label: string;
  icon: LucideIcon;
}

const STATUSES: readonly StatusInfo[] = [
  { id: "open", label: "Open", icon: CircleDot },
  { id: "in_progress", label: "In Progress", icon: Clock },
  { id: "resolved", label: "Resolved", icon: CheckCircle2 },
  { id: "closed", label: "Closed", icon: XCircle },
];

/** A category outside the three shows as feedback. */
export const categoryOf = (id: unknown): CategoryInfo => CATEGORIES.find((c) => c.id === id) ?? CATEGORIES[0];
/** A status outside the four shows as open. */
export const statusOf = (id: unknown): StatusInfo => STATUSES.find((s) => s.id === id) ?? STATUSES[0];

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "just now", "5m ago", "3h ago", "2d ago", then the date (with the year only when it is not this year). */
export function ticketAge(createdAt: string, now: Date = new Date(), locale?: string): string {
  const created = new Date(createdAt);
  const elapsed = now.getTime() - created.getTime();
  if (elapsed < MINUTE) return "just now";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  if (elapsed < 7 * DAY) return `${Math.floor(elapsed / DAY)}d ago`;
  const sameYear = created.getFullYear() === now.getFullYear();
  return created.toLocaleDateString(locale, {
    month: "short",
    day: "numeric",
    ...(sameYear ? {} : { year: "numeric" }),
  });
}
