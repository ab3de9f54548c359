// The meeting listener's two switches, each cached for 30 seconds. Every
// failure answers true, the switches' default, and nothing here throws.
import { readSettingsColumns } from "../common/userSettingsStore";
import { signedInUserId } from "../shell/backendClient";

const CACHE_MS = 30_000;

type Column = "notify_meeting_start" | "auto_stop_on_meeting_end";

const cache = new Map<Column, { value: boolean; time: number }>();

/** Clears both entries, so the next read goes to the backend. */
export function clearMeetingSwitchCaches(): void {
  cache.clear();
}

async function readSwitch(column: Column, now: number): Promise<boolean> {
  const entry = cache.get(column);
  if (entry && now - entry.time < CACHE_MS) return entry.value;
  try {
    const userId = await signedInUserId();
    let value = true;
    if (userId) {
      const { data: row, error } = await readSettingsColumns(userId, column);
      value = error ? true : row?.[column] !== false;
    }
    cache.set(column, { value, time: now });
    return value;
  } catch (error) {
    console.error(`[notifications] reading ${column} failed:`, error);
    return true;
  }
}

export function getNotifyMeetingStart(now = Date.now()): Promise<boolean> {
  return readSwitch("notify_meeting_start", now);
}

export function getAutoStopOnMeetingEnd(now = Date.now()): Promise<boolean> {
  return readSwitch("auto_stop_on_meeting_end", now);
}
