// Providers and the route table of the main application.
import { Navigate, Route, Routes } from "react-router";
import { AuthProvider } from "./AuthProvider";
import { E2eHooks } from "./e2eHooks";
import { GuestRoute, ProtectedRoute } from "./guards";
import { LoginScreen } from "./LoginScreen";
import * as S from "./screens";
import { ThemeProvider } from "./ThemeProvider";
import { ToastProvider } from "./ToastProvider";

export function AppRoutes() {
  return (
    <AuthProvider>
      <ThemeProvider>
        <ToastProvider>
          {import.meta.env.VITE_NEMBA_E2E === "1" && <E2eHooks />}
          <Routes>
            <Route element={<GuestRoute />}>
              <Route path="/login" element={<LoginScreen />} />
            </Route>
            <Route element={<ProtectedRoute />}>
              <Route path="/" element={<S.HomeScreen />} />
              <Route path="/notes/:id" element={<S.NoteDetailScreen />} />
              <Route path="/shared" element={<S.SharedWithMeScreen />} />
              <Route path="/shared/:token" element={<S.SharedNoteScreen />} />
              <Route path="/chat" element={<S.ChatScreen />} />
              <Route path="/actions" element={<S.ActionsScreen />} />
              <Route path="/templates" element={<S.TemplatesScreen />} />
              <Route path="/settings" element={<S.SettingsScreen />} />
              <Route path="/settings/notifications" element={<S.NotificationSettingsScreen />} />
              <Route path="/settings/developers" element={<S.DevelopersScreen />} />
              <Route path="/settings/webhooks" element={<S.WebhooksScreen />} />
              <Route path="/settings/speakers" element={<S.SpeakerProfilesScreen />} />
              <Route path="/integrations" element={<S.IntegrationsScreen />} />
              <Route path="/reminders" element={<S.TaskManagementScreen />} />
              <Route path="/calendars" element={<S.CalendarsScreen />} />
              <Route path="/feedback" element={<S.HelpFeedbackScreen />} />
              <Route path="/tickets" element={<S.TicketsScreen />} />
            </Route>
            <Route path="*" element={<Navigate to="/" replace />} />
          </Routes>
        </ToastProvider>
      </ThemeProvider>
    </AuthProvider>
  );
}
