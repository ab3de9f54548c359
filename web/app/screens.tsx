// Screens of the signed-in routes that later work fills in. Until then each
// route shows an empty main area (nothing faked).
function EmptyScreen({ name }: { name: string }) {
  return <section className="screen-empty" data-screen={name} />;
}

export const SharedWithMeScreen = () => <EmptyScreen name="shared" />;
export const SharedNoteScreen = () => <EmptyScreen name="shared-note" />;
export const ChatScreen = () => <EmptyScreen name="chat" />;
export const ActionsScreen = () => <EmptyScreen name="actions" />;
export const DevelopersScreen = () => <EmptyScreen name="settings-developers" />;
export const WebhooksScreen = () => <EmptyScreen name="settings-webhooks" />;
export const IntegrationsScreen = () => <EmptyScreen name="integrations" />;
export const TaskManagementScreen = () => <EmptyScreen name="reminders" />;
export const CalendarsScreen = () => <EmptyScreen name="calendars" />;

export { NotificationSettingsScreen } from "../notifications";
export { SettingsScreen } from "../settings";
export { HelpFeedbackScreen, TicketsScreen } from "../support";
