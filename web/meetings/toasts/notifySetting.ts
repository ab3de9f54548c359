// The user's "notify_calendar_events" switch, cached for 30 seconds. Any
// missing value counts as on; a failure answers on without being cached.
import { readOwnSettingsColumns } from "../../common/userSettings";
import { signedInUserId } from "../../shell/backendClient";

const CACHE_MS = 30_000;
let cached: { value: boolean; time: number } | null = null;

/** Forgets the cached switch; the settings screen calls it before it writes. */
export function invalidateCalendarNotifySetting(): void {
  cached = null;
}

export async function getNotifyCalendarEvents(now = Date.now()): Promise<boolean> {
  if (cached && now - cached.time < CACHE_MS) return cached.value;
  try {
    const userId = await signedInUserId();
    let value = true;
    if (userId) {
      const { row, error } = await readOwnSettingsColumns(userId, "notify_calendar_events");
      if (error) throw error;
      value = row?.notify_calendar_events !== false;
    }
    cached = { value, time: now };
    return value;
  } catch (error) {
    console.error("[MeetingToast] reading notify_calendar_events failed:", error);
    return true;
  }
}
