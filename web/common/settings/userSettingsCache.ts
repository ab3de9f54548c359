// The settings columns read often enough to be kept for a while, each with
// its own lifetime. They are kept for the signed-in user alone: another
// user's sign-in drops them all, and a write of a column drops it before the
// write is sent, so the next read never sees the value it replaced.
import { signedInUserId } from "../../shell/backendClient";
import { failedWith, type Result, succeeded } from "../server/result";
import { readSettingsColumns, subscribeToSettingsWrites } from "./userSettingsStore";

/** How long each column is kept, and whether a failed read is kept as well (its reader's default then stands). */
const CACHE_RULES = {
  notify_meeting_start: { lifetimeMs: 30_000, keepsFailure: true },
  auto_stop_on_meeting_end: { lifetimeMs: 30_000, keepsFailure: true },
  notify_calendar_events: { lifetimeMs: 30_000, keepsFailure: false },
  silence_timeout_min: { lifetimeMs: 60_000, keepsFailure: true },
} as const;

export type CachedColumn = keyof typeof CACHE_RULES;

interface Kept {
  userId: string;
  entries: Map<string, { result: Result<unknown>; time: number }>;
}

let kept: Kept | null = null;

subscribeToSettingsWrites((userId, columns) => {
  if (kept?.userId !== userId) return;
  for (const column of columns) kept.entries.delete(column);
});

/** The signed-in user's entries, new ones when the user changed. */
function keptFor(userId: string): Kept {
  if (kept?.userId !== userId) kept = { userId, entries: new Map() };
  return kept;
}

/**
 * Returns the column of the signed-in user's row: undefined when signed out
 * or not stored, an error when it could not be read. What was thrown is
 * returned as an error and never kept.
 */
export async function readCachedSetting(column: CachedColumn, now = Date.now()): Promise<Result<unknown>> {
  try {
    // From the stored session, without a request.
    const userId = await signedInUserId();
    if (!userId) {
      kept = null;
      return succeeded(undefined);
    }
    const { entries } = keptFor(userId);
    const rule = CACHE_RULES[column];
    const entry = entries.get(column);
    if (entry && now - entry.time < rule.lifetimeMs) return entry.result;
    const { data: row, error } = await readSettingsColumns(userId, column);
    const result = error ? failedWith(error) : succeeded(row?.[column]);
    if (!error || rule.keepsFailure) entries.set(column, { result, time: now });
    return result;
  } catch (error) {
    return failedWith(error);
  }
}

/**
 * Drops everything kept; for tests that start afresh.
 * @internal
 */
export function forgetCachedSettings(): void {
  kept = null;
}
