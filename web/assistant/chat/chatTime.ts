// The time shown under a conversation in the history: the clock time today,
// "Yesterday", the weekday within the week, else the month and day.
const DAY_MS = 86_400_000;

export function chatTime(updatedAt: string, now = new Date(), locale?: string): string {
  const then = new Date(updatedAt);
  const days = Math.floor((now.getTime() - then.getTime()) / DAY_MS);
  if (days <= 0) return then.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
  if (days === 1) return "Yesterday";
  if (days < 7) return then.toLocaleDateString(locale, { weekday: "short" });
  return then.toLocaleDateString(locale, { month: "short", day: "numeric" });
}
