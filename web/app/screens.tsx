// Screens of the signed-in routes that later work fills in. Until then each
// route shows an empty main area (nothing faked).
function EmptyScreen({ name }: { name: string }) {
  return <section className="screen-empty" data-screen={name} />;
}

export { ChatScreen } from "../assistant";
export const SettingsScreen = () => <EmptyScreen name="settings" />;
export const HelpFeedbackScreen = () => <EmptyScreen name="feedback" />;
export const TicketsScreen = () => <EmptyScreen name="tickets" />;

export { NotificationSettingsScreen } from "../notifications";
export { ActionsScreen } from "../tasks";
export { CalendarsScreen } from "../meetings";
export { IntegrationsScreen, TaskManagementScreen } from "../integrations";
export { DevelopersScreen, WebhooksScreen } from "../developers";
export { SharedNoteScreen, SharedWithMeScreen } from "../sharing";
