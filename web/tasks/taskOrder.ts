// The order of a task list: open tasks first by urgency, then by due time;
// completed tasks after them, the latest completion first. Ties keep their
// input order (Array.prototype.sort is stable).
import type { Task } from "./types";

const URGENCY_RANK: Record<string, number> = { critical: 0, high: 1, medium: 2, low: 3 };
const LOWEST_RANK = 3;

const urgencyRank = (urgency: unknown) =>
  typeof urgency === "string" ? (URGENCY_RANK[urgency] ?? LOWEST_RANK) : LOWEST_RANK;

/** Milliseconds of an ISO text, or null when it is missing or unreadable. */
const timeOf = (value: unknown): number | null => {
  if (typeof value !== "string" || !value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
};

function compareTasks(a: Task, b: Task): number {
  const aDone = a.status === "completed";
  const bDone = b.status === "completed";
  if (aDone !== bDone) return aDone ? 1 : -1;
  if (aDone) return (timeOf(b.completed_at) ?? 0) - (timeOf(a.completed_at) ?? 0);
  const byUrgency = urgencyRank(a.urgency) - urgencyRank(b.urgency);
  if (byUrgency !== 0) return byUrgency;
  const aDue = timeOf(a.time_to_trigger);
  const bDue = timeOf(b.time_to_trigger);
  if (aDue === null || bDue === null) return aDue === bDue ? 0 : aDue === null ? 1 : -1;
  return aDue - bDue;
}

/** @internal */
export function sortTasks<T extends Task>(tasks: readonly T[]): T[] {
  return [...tasks].sort(compareTasks);
}

/** The shown tasks (dismissed ones dropped) in order, split into the "To Do" and "Completed" groups. */
export function groupTasks<T extends Task>(tasks: readonly T[]): { todo: T[]; completed: T[] } {
  const sorted = sortTasks(tasks.filter((t) => t.status !== "dismissed"));
  const firstDone = sorted.findIndex((t) => t.status === "completed");
  const split = firstDone === -1 ? sorted.length : firstDone;
  return { todo: sorted.slice(0, split), completed: sorted.slice(split) };
}

/** Tasks still to do: neither completed nor dismissed. */
export const pendingCount = (tasks: readonly Task[]) =>
  tasks.filter((t) => t.status !== "completed" && t.status !== "dismissed").length;
