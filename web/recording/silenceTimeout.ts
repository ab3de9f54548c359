// The silence auto-stop timeout in minutes (0 = off), as the settings cache
// keeps it.
import { readCachedSetting } from "../common/settings/userSettingsCache";
import { DEFAULT_SILENCE_MINUTES, silenceMinutesFromColumn } from "../common/settings/userSettingsRecord";

/** Any failure returns the default, 10 minutes. */
export async function getSilenceTimeoutMinutes(now = Date.now()): Promise<number> {
  const { data, error } = await readCachedSetting("silence_timeout_min", now);
  return error ? DEFAULT_SILENCE_MINUTES : silenceMinutesFromColumn(data);
}

/** True when the silence (seconds) exceeds the timeout; a timeout of 0 never stops. */
export function silenceExceeds(silenceSeconds: number, timeoutMinutes: number): boolean {
  return timeoutMinutes > 0 && silenceSeconds > timeoutMinutes * 60;
}
