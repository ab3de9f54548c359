// The screens of the routes, each loaded with its route: a screen's code is
// fetched the first time its route is shown.
import { lazyScreen } from "./lazyScreen";

export const LOGIN = lazyScreen(() => import("../auth/LoginScreen").then((m) => m.LoginScreen));
export const HOME = lazyScreen(() => import("../notes/feed/HomeScreen").then((m) => m.HomeScreen));
export const NOTE = lazyScreen(() => import("../notes/page/NoteDetailScreen").then((m) => m.NoteDetailScreen));
export const SHARED_WITH_ME = lazyScreen(() =>
  import("../sharing/SharedWithMeScreen").then((m) => m.SharedWithMeScreen),
);
export const SHARED_NOTE = lazyScreen(() => import("../sharing/SharedNoteScreen").then((m) => m.SharedNoteScreen));
export const CHAT = lazyScreen(() => import("../assistant/chat/ChatScreen").then((m) => m.ChatScreen));
export const ACTIONS = lazyScreen(() => import("../tasks/ActionsScreen").then((m) => m.ActionsScreen));
export const TEMPLATES = lazyScreen(() => import("../notes/templates/TemplatesScreen").then((m) => m.TemplatesScreen));
export const SETTINGS = lazyScreen(() => import("../settings/SettingsScreen").then((m) => m.SettingsScreen));
export const NOTIFICATION_SETTINGS = lazyScreen(() =>
  import("../notifications/NotificationSettingsScreen").then((m) => m.NotificationSettingsScreen),
);
export const DEVELOPERS = lazyScreen(() => import("../developers/DevelopersScreen").then((m) => m.DevelopersScreen));
export const WEBHOOKS = lazyScreen(() => import("../developers/WebhooksScreen").then((m) => m.WebhooksScreen));
export const SPEAKERS = lazyScreen(() =>
  import("../speakers/SpeakerProfilesScreen").then((m) => m.SpeakerProfilesScreen),
);
export const INTEGRATIONS = lazyScreen(() =>
  import("../integrations/screens/IntegrationsScreen").then((m) => m.IntegrationsScreen),
);
export const TASK_APPS = lazyScreen(() =>
  import("../integrations/screens/TaskManagementScreen").then((m) => m.TaskManagementScreen),
);
export const CALENDARS = lazyScreen(() =>
  import("../meetings/calendars/CalendarsScreen").then((m) => m.CalendarsScreen),
);
export const HELP = lazyScreen(() => import("../support/HelpFeedbackScreen").then((m) => m.HelpFeedbackScreen));
export const TICKETS = lazyScreen(() => import("../support/TicketsScreen").then((m) => m.TicketsScreen));
