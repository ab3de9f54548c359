// The desktop's task list ("Tasks" to the user), reached through the
// native Reminders bridge: whether it is there, whether the user connected
// it, and sending one action item to it.

import { DONE, failedWith, type Result } from "../common/server/result";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { commands } from "../shell/catalogue";
import { invoke } from "../shell/native";
import { localDueTime } from "./dueTime";

const CONNECTED_KEY = "nemba.reminders.appleConnected.v1";

let available: Promise<boolean> | null = null;

/** Whether the bridge can reach the task list: asked once per page load, a failed call counting as false. */
export function getRemindersAvailable(): Promise<boolean> {
  available ??= invoke(commands.remindersAvailable).then(
    (answer) => answer === true,
    () => false,
  );
  return available;
}

/** Whether the user connected Reminders on this computer. */
export function isAppleRemindersConnected(): boolean {
  try {
    return localStorage.getItem(CONNECTED_KEY) === "1";
  } catch {
    return false;
  }
}

export function setAppleRemindersConnected(connected: boolean): void {
  try {
    if (connected) localStorage.setItem(CONNECTED_KEY, "1");
    else localStorage.removeItem(CONNECTED_KEY);
  } catch {
    // Without storage the flag simply stays unset.
  }
}

/** A Reminders priority (1 high, 5 medium, 9 low) for an action item's urgency, or null. */
export function urgencyToPriority(urgency: string | null | undefined): number | null {
  switch (urgency) {
    case "critical":
    case "high":
      return 1;
    case "medium":
      return 5;
    case "low":
      return 9;
    default:
      return null;
  }
}

export interface ReminderTask {
  title: string;
  notes?: string | null;
  dueIso?: string | null;
  urgency?: string | null;
}

/** Adds the task to the desktop's task list; a failure carries the bridge's error text. */
export async function addTaskToReminders(task: ReminderTask): Promise<Result<null>> {
  const reminder = {
    title: task.title,
    notes: task.notes || null,
    dueIso: task.dueIso ? localDueTime(task.dueIso) : null,
    priority: urgencyToPriority(task.urgency),
  };
  let answer: boolean;
  try {
    answer = await invoke(commands.addTaskToReminders, { reminder });
  } catch (error) {
    return failedWith(error);
  }
  return answer === true ? DONE : failedWith(new Error(DESKTOP_WORDS.taskListNotAdded));
}
