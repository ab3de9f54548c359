// The meeting listener's two switches, as the settings cache keeps them.
// Every failure returns true, the switches' default, and nothing here throws.
import { readCachedSetting } from "../common/settings/userSettingsCache";

type Column = "notify_meeting_start" | "auto_stop_on_meeting_end";

async function readSwitch(column: Column, now: number): Promise<boolean> {
  const { data, error } = await readCachedSetting(column, now);
  if (error) console.error(`[notifications] reading ${column} failed:`, error);
  return error ? true : data !== false;
}

export function getNotifyMeetingStart(now = Date.now()): Promise<boolean> {
  return readSwitch("notify_meeting_start", now);
}

export function getAutoStopOnMeetingEnd(now = Date.now()): Promise<boolean> {
  return readSwitch("auto_stop_on_meeting_end", now);
}
