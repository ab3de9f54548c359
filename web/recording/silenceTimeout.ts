// The silence auto-stop timeout in minutes (0 = off), cached for 60 seconds.
import { readSettingsColumns } from "../common/userSettingsStore";
import { signedInUserId } from "../shell/backendClient";

const CACHE_MS = 60_000;
const DEFAULT_MINUTES = 10;
/** The choices offered, in minutes, in the order they are shown. */
export const SILENCE_TIMEOUT_CHOICES: readonly number[] = [0, 5, 10, 15];
const ALLOWED = new Set(SILENCE_TIMEOUT_CHOICES);

let cache: { value: number; time: number } | null = null;

export function invalidateSilenceTimeout(): void {
  cache = null;
}

export function silenceMinutesFromColumn(value: unknown): number {
  return typeof value === "number" && ALLOWED.has(value) ? value : DEFAULT_MINUTES;
}

export interface SilenceSettingsReader {
  userId(): Promise<string | null>;
  /** The "silence_timeout_min" column of the user's row; error set when the read failed. */
  column(userId: string): Promise<{ value: unknown; error: unknown }>;
}

const backendReader: SilenceSettingsReader = {
  userId: () => signedInUserId(),
  async column(userId) {
    const { data: row, error } = await readSettingsColumns(userId, "silence_timeout_min");
    return { value: row?.silence_timeout_min, error };
  },
};

export async function getSilenceTimeoutMinutes(
  reader: SilenceSettingsReader = backendReader,
  now = Date.now(),
): Promise<number> {
  if (cache && now - cache.time < CACHE_MS) return cache.value;
  try {
    const userId = await reader.userId();
    let value = DEFAULT_MINUTES;
    if (userId) {
      const row = await reader.column(userId);
      value = row.error ? DEFAULT_MINUTES : silenceMinutesFromColumn(row.value);
    }
    cache = { value, time: now };
    return value;
  } catch {
    return DEFAULT_MINUTES;
  }
}

/** True when the silence (seconds) exceeds the timeout; a timeout of 0 never stops. */
export function silenceExceeds(silenceSeconds: number, timeoutMinutes: number): boolean {
  return timeoutMinutes > 0 && silenceSeconds > timeoutMinutes * 60;
}
