// The screens of the routes, each loaded with its route: a screen's code
// (and what only it uses) is fetched the first time its route is shown; the
// signed-in layout with its providers comes the same way at sign-in.
import { type ComponentType, lazy, useState } from "react";

export interface Screen {
  /** Fetches the code; repeated calls share one fetch. */
  load: () => Promise<ComponentType>;
  /** Drawn at once when the code is there, else once it has come (suspending meanwhile). */
  component: ComponentType;
}

function screen(fetch: () => Promise<ComponentType>): Screen {
  let loaded: ComponentType | null = null;
  let loading: Promise<ComponentType> | null = null;
  const load = () => {
    loading ??= fetch().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch (the page was being left, say) is tried again next time.
        loading = null;
        throw error;
      },
    );
    return loading;
  };
  const Lazy = lazy(() => load().then((component) => ({ default: component })));
  function Shown() {
    // Chosen once per mount, so that the screen is never drawn anew when its code arrives.
    const [Chosen] = useState<ComponentType>(() => loaded ?? Lazy);
    return <Chosen />;
  }
  return { load, component: Shown };
}

export const SIGNED_IN_LAYOUT = screen(() => import("./SignedInShell").then((m) => m.SignedInShell));
export const COMPANIONS = screen(() => import("./LayoutCompanions").then((m) => m.LayoutCompanions));

export const LOGIN = screen(() => import("../auth/LoginScreen").then((m) => m.LoginScreen));
export const HOME = screen(() => import("../notes/feed/HomeScreen").then((m) => m.HomeScreen));
export const NOTE = screen(() => import("../notes/page/NoteDetailScreen").then((m) => m.NoteDetailScreen));
export const SHARED_WITH_ME = screen(() => import("../sharing/SharedWithMeScreen").then((m) => m.SharedWithMeScreen));
export const SHARED_NOTE = screen(() => import("../sharing/SharedNoteScreen").then((m) => m.SharedNoteScreen));
export const CHAT = screen(() => import("../assistant/chat/ChatScreen").then((m) => m.ChatScreen));
export const ACTIONS = screen(() => import("../tasks/ActionsScreen").then((m) => m.ActionsScreen));
export const TEMPLATES = screen(() => import("../notes/templates/TemplatesScreen").then((m) => m.TemplatesScreen));
export const SETTINGS = screen(() => import("../settings/SettingsScreen").then((m) => m.SettingsScreen));
export const NOTIFICATION_SETTINGS = screen(() =>
  import("../notifications/NotificationSettingsScreen").then((m) => m.NotificationSettingsScreen),
);
export const DEVELOPERS = screen(() => import("../developers/DevelopersScreen").then((m) => m.DevelopersScreen));
export const WEBHOOKS = screen(() => import("../developers/WebhooksScreen").then((m) => m.WebhooksScreen));
export const SPEAKERS = screen(() => import("../speakers/SpeakerProfilesScreen").then((m) => m.SpeakerProfilesScreen));
export const INTEGRATIONS = screen(() =>
  import("../integrations/screens/IntegrationsScreen").then((m) => m.IntegrationsScreen),
);
export const TASK_APPS = screen(() =>
  import("../integrations/screens/TaskManagementScreen").then((m) => m.TaskManagementScreen),
);
export const CALENDARS = screen(() => import("../meetings/calendars/CalendarsScreen").then((m) => m.CalendarsScreen));
export const HELP = screen(() => import("../support/HelpFeedbackScreen").then((m) => m.HelpFeedbackScreen));
export const TICKETS = screen(() => import("../support/TicketsScreen").then((m) => m.TicketsScreen));
