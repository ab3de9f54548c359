// The route table of the main application: a new screen joins with one row.
import type { ComponentType } from "react";
import { LoginScreen } from "../auth/LoginScreen";
import { HomeScreen, NoteDetailScreen, TemplatesScreen } from "../notes";
import { SpeakerProfilesScreen } from "../speakers";
import * as S from "./screens";

export interface ScreenRoute {
  path: string;
  screen: ComponentType;
}

/** Only while nobody is signed in. */
export const GUEST_ROUTES: readonly ScreenRoute[] = [{ path: "/login", screen: LoginScreen }];

/** Only while a user is signed in, inside the signed-in layout. */
export const SIGNED_IN_ROUTES: readonly ScreenRoute[] = [
  { path: "/", screen: HomeScreen },
  { path: "/notes/:id", screen: NoteDetailScreen },
  { path: "/shared", screen: S.SharedWithMeScreen },
  { path: "/shared/:token", screen: S.SharedNoteScreen },
  { path: "/chat", screen: S.ChatScreen },
  { path: "/actions", screen: S.ActionsScreen },
  { path: "/templates", screen: TemplatesScreen },
  { path: "/settings", screen: S.SettingsScreen },
  { path: "/settings/notifications", screen: S.NotificationSettingsScreen },
  { path: "/settings/developers", screen: S.DevelopersScreen },
  { path: "/settings/webhooks", screen: S.WebhooksScreen },
  { path: "/settings/speakers", screen: SpeakerProfilesScreen },
  { path: "/integrations", screen: S.IntegrationsScreen },
  { path: "/reminders", screen: S.TaskManagementScreen },
  { path: "/calendars", screen: S.CalendarsScreen },
  { path: "/feedback", screen: S.HelpFeedbackScreen },
  { path: "/tickets", screen: S.TicketsScreen },
];
