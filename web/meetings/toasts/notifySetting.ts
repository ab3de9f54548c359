// The user's "notify_calendar_events" switch, cached for 30 seconds for the
// user it was read for. Any missing value counts as on; a failure answers on
// without being cached.
import { readSettingsColumns } from "../../common/userSettingsStore";
import { signedInUserId } from "../../shell/backendClient";

const CACHE_MS = 30_000;
let cached: { value: boolean; time: number; userId: string | null } | null = null;

/** Forgets the cached switch; the settings screen calls it before it writes. */
export function invalidateCalendarNotifySetting(): void {
  cached = null;
}

export async function getNotifyCalendarEvents(now = Date.now()): Promise<boolean> {
  try {
    // Read from the stored session (no request): another user signed in
    // since must not answer with the previous user's switch.
    const userId = await signedInUserId();
    if (cached && cached.userId === userId && now - cached.time < CACHE_MS) return cached.value;
    let value = true;
    if (userId) {
      const { data: row, error } = await readSettingsColumns(userId, "notify_calendar_events");
      if (error) throw error;
      value = row?.notify_calendar_events !== false;
    }
    cached = { value, time: now, userId };
    return value;
  } catch (error) {
    console.error("[MeetingToast] reading notify_calendar_events failed:", error);
    return true;
  }
}
