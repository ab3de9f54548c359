// The switches that decide when the program may interrupt the user.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Bell, ExternalLink, ListChecks, Loader2, type LucideIcon, Mic, Square, Volume2 } from "lucide-react";
import type { ReactNode } from "react";
import { useAuth } from "../common/session/AuthProvider";
import { SILENCE_TIMEOUT_CHOICES } from "../common/settings/userSettingsRecord";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { ScreenHeader } from "../common/ui/ScreenHeader";
import {
  DEFAULT_NOTIFICATION_SETTINGS,
  loadNotificationSettings,
  type NotificationColumn,
  type NotificationSettings,
  notificationKeys,
  saveNotificationSetting,
} from "./notificationsApi";
import { SettingSwitch } from "./SettingSwitch";
import "./notifications.css";

type SwitchColumn = Exclude<NotificationColumn, "silence_timeout_min">;

interface SwitchRow {
  column: SwitchColumn;
  icon: LucideIcon;
  title: string;
  line: string;
}

const REMINDERS: readonly SwitchRow[] = [
  {
    column: "notify_calendar_events",
    icon: Bell,
    title: "Calendar event reminders",
    line: "Show a popup ~10 seconds before each meeting starts so you can record it in one click.",
  },
  {
    column: "notify_tasks",
    icon: ListChecks,
    title: "Action item reminders",
    line: "Push reminders for the tasks Nemba finds in your recordings, sent to your phone when they’re due.",
  },
];

const MEETINGS: readonly SwitchRow[] = [
  {
    column: "notify_meeting_start",
    icon: Mic,
    title: "Prompt me when a meeting starts",
    line: "Show a popup when Nemba detects a video call running (Zoom, Teams, Meet…) so you can start a note in one click.",
  },
  {
    column: "auto_stop_on_meeting_end",
    icon: Square,
    title: "Auto-stop when the meeting ends",
    line: "When the meeting app exits, give you 10 seconds to keep recording before stopping automatically.",
  },
];

const silenceChoiceLabel = (minutes: number) => (minutes === 0 ? "Off" : `${minutes} min`);

function Row({
  icon: Icon,
  title,
  line,
  control,
}: {
  icon: LucideIcon;
  title: string;
  line: ReactNode;
  control: ReactNode;
}) {
  return (
    <div className="notify-row">
      <Icon size={18} className="notify-row-icon" aria-hidden />
      <div className="notify-row-text">
        <div className="notify-row-title">{title}</div>
        <div className="notify-row-line">{line}</div>
      </div>
      {control}
    </div>
  );
}

export function NotificationSettingsScreen() {
  const userId = useAuth().user?.id ?? null;
  const client = useQueryClient();
  const key = notificationKeys.settings(userId ?? "");
  const read = useQuery({ queryKey: key, queryFn: () => loadNotificationSettings(userId ?? ""), enabled: !!userId });
  // Signed out, there is nothing to read: the defaults are shown.
  const settings = read.data ?? DEFAULT_NOTIFICATION_SETTINGS;

  /** Shows the value at once and writes its column. */
  const change = <C extends NotificationColumn>(column: C, value: NotificationSettings[C]) => {
    if (!userId) return;
    // A read on its way would bring back the value being replaced.
    void client.cancelQueries({ queryKey: key });
    client.setQueryData<NotificationSettings>(key, (current) => ({
      ...(current ?? DEFAULT_NOTIFICATION_SETTINGS),
      [column]: value,
    }));
    void saveNotificationSetting(userId, column, value);
  };

  if (userId && read.isPending) {
    return (
      <section className="notify-screen notify-loading" data-screen="settings-notifications">
        <Loader2 className="spin" size={24} aria-label="Loading" />
      </section>
    );
  }

  const switchRow = (row: SwitchRow) => (
    <Row
      key={row.column}
      icon={row.icon}
      title={row.title}
      line={row.line}
      control={
        <SettingSwitch label={row.title} checked={settings[row.column]} onChange={(next) => change(row.column, next)} />
      }
    />
  );

  return (
    <section className="screen-page notify-screen" data-screen="settings-notifications">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        title="Notifications"
        lead={DESKTOP_WORDS.notificationsLead}
      />

      <h2>Reminders</h2>
      <div className="notify-card">{REMINDERS.map(switchRow)}</div>

      <h2>Meetings</h2>
      <div className="notify-card">
        {MEETINGS.map(switchRow)}
        <Row
          icon={Volume2}
          title="Silence timeout"
          line={
            <>
              Stop recording automatically after this much silence. Set to <strong>Off</strong> to keep recording until
              you manually stop.
            </>
          }
          control={
            <div className="notify-pills" role="radiogroup" aria-label="Silence timeout in minutes">
              {SILENCE_TIMEOUT_CHOICES.map((minutes) => (
                <button
                  key={minutes}
                  type="button"
                  role="radio"
                  aria-checked={settings.silence_timeout_min === minutes}
                  className={`notify-pill${settings.silence_timeout_min === minutes ? " on" : ""}`}
                  onClick={() => change("silence_timeout_min", minutes)}
                >
                  {silenceChoiceLabel(minutes)}
                </button>
              ))}
            </div>
          }
        />
      </div>

      <div className="notify-card notify-mobile">
        <ExternalLink size={18} className="notify-row-icon" aria-hidden />
        <div className="notify-row-text">
          <div className="notify-row-title">Daily reminders &amp; product updates</div>
          <div className="notify-row-line">
            Push notifications like the daily capture nudge and product announcements are configured in the Nemba mobile
            app.
          </div>
        </div>
      </div>
    </section>
  );
}
