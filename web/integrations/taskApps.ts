// The task apps an action item can be sent to. Their order decides which app
// becomes the default when the user has not chosen one.
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { backendUrl } from "../shell/config";

export type TaskAppId = "apple_reminders" | "google_tasks" | "todoist" | "ticktick" | "linear";
export interface TaskApp {
  id: TaskAppId;
  name: string;
  iconFile: string;
  /** Reached through the desktop program itself (the desktop's task list), not through the backend. */
  macOnly: boolean;
  cloud: boolean;
  issueTracker: boolean;
}

export const TASK_APPS: readonly TaskApp[] = [
  {
    id: "apple_reminders",
    name: DESKTOP_WORDS.taskListName,
    iconFile: "apple-reminders-icon.png",
    macOnly: true,
    cloud: false,
    issueTracker: false,
  },
  {
    id: "google_tasks",
    name: "Google Tasks",
    iconFile: "google-tasks-icon.png",
    macOnly: false,
    cloud: true,
    issueTracker: false,
  },
  { id: "todoist", name: "Todoist", iconFile: "todoist-icon.jpg", macOnly: false, cloud: true, issueTracker: false },
  {
    id: "ticktick",
    name: "TickTick",
    iconFile: "tick-tick-icon.png",
    macOnly: false,
    cloud: true,
    issueTracker: false,
  },
  { id: "linear", name: "Linear", iconFile: "linear-icon.png", macOnly: false, cloud: true, issueTracker: true },
];

export function findTaskApp(id: string): TaskApp | undefined {
  return TASK_APPS.find((app) => app.id === id);
}

/** An icon file's address in the backend's public "icons" bucket. */
export function iconUrl(file: string): string {
  return `${backendUrl}/storage/v1/object/public/icons/${encodeURIComponent(file)}`;
}

export function taskAppIconUrl(app: TaskApp): string {
  return iconUrl(app.iconFile);
}
