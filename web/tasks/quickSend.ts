// Sending a task to the user's default task app in one press: which app that
// is (only when it can be used here now), and the send itself.

import { failedWith, type Result, succeeded } from "../common/server/result";
import { getUserSettings } from "../common/settings/userSettings";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { taskAppService } from "../integrations";
import type { Task } from "./types";

export interface SendTarget {
  id: string;
  name: string;
}

/** The default task app when it is usable: the desktop's task list available and connected here, or a cloud app with a connection. */
export async function resolveSendTarget(): Promise<SendTarget | null> {
  const [available, settings] = await Promise.all([taskAppService.getRemindersAvailable(), getUserSettings()]);
  const id = settings.defaultTaskProvider;
  if (!id) return null;
  const usable =
    id === "apple_reminders"
      ? available && taskAppService.isAppleRemindersConnected()
      : (await taskAppService.getTaskConnections()).some((connection) => connection.provider === id);
  if (!usable) return null;
  return { id, name: taskAppService.findTaskApp(id)?.name ?? DESKTOP_WORDS.taskListName };
}

/** Sends the task; returns the success message. */
export async function sendTask(task: Task, target: SendTarget): Promise<Result<string>> {
  if (target.id === "apple_reminders") {
    const { error } = await taskAppService.addTaskToReminders({
      title: task.description ?? "",
      notes: task.context ?? null,
      dueIso: task.time_to_trigger,
      urgency: task.urgency ?? null,
    });
    return error ? failedWith(error) : succeeded(`Added to ${target.name}`);
  }
  const { data: pushed, error } = await taskAppService.pushTaskToApp(task.id, target.id);
  if (error) return failedWith(error);
  return succeeded(
    target.id === "linear" && pushed.providerTaskId
      ? `Created ${pushed.providerTaskId} in Linear`
      : `Added to ${target.name}`,
  );
}
