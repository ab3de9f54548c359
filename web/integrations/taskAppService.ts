// `taskAppService`: the task apps an action item can be sent to, for the
// task detail and the task-app screens.
import {
  connectTaskApp,
  disconnectTaskApp,
  getTaskConnections,
  listLinearTeams,
  pushTaskToApp,
  setLinearTeam,
} from "./integrationsApi";
import {
  addTaskToReminders,
  getRemindersAvailable,
  isAppleRemindersConnected,
  setAppleRemindersConnected,
  urgencyToPriority,
} from "./reminders";
import { findTaskApp, TASK_APPS, taskAppIconUrl } from "./taskApps";
import { buildTaskAuthUrl } from "./taskAuthUrl";

export const taskAppService = {
  apps: TASK_APPS,
  findTaskApp,
  taskAppIconUrl,
  getRemindersAvailable,
  isAppleRemindersConnected,
  setAppleRemindersConnected,
  urgencyToPriority,
  addTaskToReminders,
  getTaskConnections,
  buildTaskAuthUrl,
  connectTaskApp,
  disconnectTaskApp,
  listLinearTeams,
  setLinearTeam,
  pushTaskToApp,
} as const;
