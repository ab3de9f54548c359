// Loading and saving the notification columns of the user's settings row,
// and the key their read is kept under. The settings cache drops a column it
// keeps before its write goes out.
import { settingsKeys } from "../common/settings/settingsKeys";
import { DEFAULT_SILENCE_MINUTES, silenceMinutesFromColumn } from "../common/settings/userSettingsRecord";
import { readSettingsColumns, writeSettingsColumns } from "../common/settings/userSettingsStore";

export interface NotificationSettings {
  notify_calendar_events: boolean;
  notify_tasks: boolean;
  notify_meeting_start: boolean;
  auto_stop_on_meeting_end: boolean;
  silence_timeout_min: number;
}

export type NotificationColumn = keyof NotificationSettings;

export const DEFAULT_NOTIFICATION_SETTINGS: NotificationSettings = {
  notify_calendar_events: true,
  notify_tasks: true,
  notify_meeting_start: true,
  auto_stop_on_meeting_end: true,
  silence_timeout_min: DEFAULT_SILENCE_MINUTES,
};

const COLUMNS = Object.keys(DEFAULT_NOTIFICATION_SETTINGS).join(",");

export const notificationKeys = {
  settings: (userId: string) => settingsKeys.columns(userId, COLUMNS),
};

const asSwitch = (value: unknown) => value !== false;

/** The shown values; any failure gives the defaults. */
export async function loadNotificationSettings(userId: string): Promise<NotificationSettings> {
  try {
    const { data: row, error } = await readSettingsColumns(userId, COLUMNS);
    if (error || !row) return { ...DEFAULT_NOTIFICATION_SETTINGS };
    return {
      notify_calendar_events: asSwitch(row.notify_calendar_events),
      notify_tasks: asSwitch(row.notify_tasks),
      notify_meeting_start: asSwitch(row.notify_meeting_start),
      auto_stop_on_meeting_end: asSwitch(row.auto_stop_on_meeting_end),
      silence_timeout_min: silenceMinutesFromColumn(row.silence_timeout_min),
    };
  } catch (error) {
    console.error("[notifications] loading settings failed:", error);
    return { ...DEFAULT_NOTIFICATION_SETTINGS };
  }
}

/** Writes one changed column; failures are logged, never shown. */
export async function saveNotificationSetting<C extends NotificationColumn>(
  userId: string,
  column: C,
  value: NotificationSettings[C],
): Promise<void> {
  try {
    const { error } = await writeSettingsColumns(userId, { [column]: value });
    if (error) console.error(`[notifications] saving ${column} failed:`, error.message);
  } catch (error) {
    console.error(`[notifications] saving ${column} failed:`, error);
  }
}
