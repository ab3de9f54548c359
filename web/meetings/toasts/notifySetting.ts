// The user's "notify_calendar_events" switch, as the settings cache keeps it.
// Any missing value counts as on, and so does a failure.
import { readCachedSetting } from "../../common/settings/userSettingsCache";

export async function getNotifyCalendarEvents(now = Date.now()): Promise<boolean> {
  const { data, error } = await readCachedSetting("notify_calendar_events", now);
  if (error) console.error("[MeetingToast] reading notify_calendar_events failed:", error);
  return error ? true : data !== false;
}
