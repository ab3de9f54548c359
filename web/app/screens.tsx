// The screens of the signed-in routes, each from its feature's index module.
export { ChatScreen } from "../assistant";
export { NotificationSettingsScreen } from "../notifications";
export { ActionsScreen } from "../tasks";
export { CalendarsScreen } from "../meetings";
export { IntegrationsScreen, TaskManagementScreen } from "../integrations";
export { DevelopersScreen, WebhooksScreen } from "../developers";
export { SharedNoteScreen, SharedWithMeScreen } from "../sharing";
export { SettingsScreen } from "../settings";
export { HelpFeedbackScreen, TicketsScreen } from "../support";
