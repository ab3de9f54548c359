// The one module of tasks that talks to the backend: the pages of "tasks"
// the Actions screen lists, and the keys they are kept under in the server
// state's cache.
import { BackendError } from "../common/server/result";
import type { TaskRow } from "../notes";
import { getBackendClient } from "../shell/backendClient";

export const TASK_PAGE_SIZE = 30;
const SELECT = "*, notes(title)";
const LISTED_STATUSES = ["pending", "triggered", "completed"];

export const taskKeys = {
  all: ["tasks"] as const,
  feed: () => [...taskKeys.all, "feed"] as const,
  /** The default task app a task is sent to from its sheet, when usable here. */
  sendTarget: () => [...taskKeys.all, "send-target"] as const,
};

/** The listed tasks of every note from row `from` on, by due time, with their note's title. */
export async function readTaskPage(from: number): Promise<TaskRow[]> {
  const { data, error } = await getBackendClient()
    .from("tasks")
    .select(SELECT)
    .in("status", LISTED_STATUSES)
    .order("time_to_trigger", { ascending: true })
    .range(from, from + TASK_PAGE_SIZE - 1);
  if (error) throw new BackendError(error);
  return (data ?? []) as TaskRow[];
}
