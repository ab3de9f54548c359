// The task and developer integrations' public face.
export { taskAppService } from "./taskAppService";
export { TASK_APPS, type TaskApp, type TaskAppId, type CloudTaskAppId } from "./taskApps";
export type { ReminderTask } from "./reminders";
export type { TaskConnection, LinearTeam } from "./taskAppBackend";
export { TaskManagementScreen } from "./screens/TaskManagementScreen";
export { IntegrationsScreen } from "./screens/IntegrationsScreen";
