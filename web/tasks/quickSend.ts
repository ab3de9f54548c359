// Sending a task to the user's default task app in one press: which app that
// is (only when it can be used here now), and the send itself.
import { getUserSettings } from "../common/userSettings";
import { taskAppService } from "../integrations";
import type { Task } from "./types";

export interface SendTarget {
  id: string;
  name: string;
}

/** The default task app when it is usable: Reminders available and connected here, or a cloud app with a connection. */
export async function resolveSendTarget(): Promise<SendTarget | null> {
  const [available, settings] = await Promise.all([taskAppService.getRemindersAvailable(), getUserSettings()]);
  const id = settings.defaultTaskProvider;
  if (!id) return null;
  const usable =
    id === "apple_reminders"
      ? available && taskAppService.isAppleRemindersConnected()
      : (await taskAppService.getTaskConnections()).some((connection) => connection.provider === id);
  if (!usable) return null;
  return { id, name: taskAppService.findTaskApp(id)?.name ?? "Reminders" };
}

/** Sends the task; answers the success message, or throws the failure. */
export async function sendTask(task: Task, target: SendTarget): Promise<string> {
  if (target.id === "apple_reminders") {
    await taskAppService.addTaskToReminders({
      title: task.description ?? "",
      notes: task.context ?? null,
      dueIso: task.time_to_trigger,
      urgency: task.urgency ?? null,
    });
    return `Added to ${target.name}`;
  }
  const { providerTaskId, error } = await taskAppService.pushTaskToApp(task.id, target.id);
  if (error) throw error;
  return target.id === "linear" && providerTaskId ? `Created ${providerTaskId} in Linear` : `Added to ${target.name}`;
}
