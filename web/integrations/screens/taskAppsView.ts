// What the task-apps screen shows for a set of connected apps, and the
// default it falls back to.
import { DESKTOP_WORDS } from "../../common/text/desktopWords";
import { TASK_APPS, type TaskApp, type TaskAppId } from "../taskApps";

/** The first connected app in table order (other than `except`), or null. */
export function firstConnected(connected: ReadonlySet<string>, except?: TaskAppId): TaskAppId | null {
  return TASK_APPS.find((app) => app.id !== except && connected.has(app.id))?.id ?? null;
}

export function statusLine(
  app: TaskApp,
  { available, connected, teamName }: { available: boolean; connected: boolean; teamName: string | null },
): string {
  if (app.macOnly && !available) return DESKTOP_WORDS.taskListUnavailable;
  if (connected) {
    if (app.issueTracker) return teamName ? `Connected · ${teamName}` : "Connected";
    return app.cloud ? "Connected" : DESKTOP_WORDS.taskListConnected;
  }
  return app.issueTracker ? `Create issues in ${app.name} from your actions` : "Push tasks to this app";
}

export function disconnectMessage(app: TaskApp): string {
  if (app.id === "apple_reminders") return DESKTOP_WORDS.taskListDisconnect;
  if (app.id === "linear") return "Disconnect Linear? Nemba will stop creating issues there.";
  return `Disconnect ${app.name}? Nemba will stop adding actions to ${app.name}.`;
}
