// The task and developer integrations' public face.

export type { ReminderTask } from "./reminders";
export { IntegrationsScreen } from "./screens/IntegrationsScreen";
export { TaskManagementScreen } from "./screens/TaskManagementScreen";
export type { LinearTeam, TaskConnection } from "./taskAppBackend";
export { taskAppService } from "./taskAppService";
export { type CloudTaskAppId, TASK_APPS, type TaskApp, type TaskAppId } from "./taskApps";
