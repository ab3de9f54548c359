// The user settings service: the signed-in user's "user_settings" row, read
// with defaults and written by upsert on "user_id".
import { getBackendClient, signedInUserId } from "../shell/backendClient";
import { failedWith, type Result, succeeded, written } from "./result";
import {
  type AudioStorageMode,
  columnsFromSettings,
  DEFAULT_AUDIO_STORAGE_MODE,
  defaultUserSettings,
  isAudioStorageMode,
  SETTINGS_COLUMNS,
  settingsFromRow,
  type UserSettings,
} from "./userSettingsRecord";

export { keepsLocalCopy } from "./userSettingsRecord";

/**
 * Upserts columns of the user's row, keyed by "user_id". When the insert
 * meets a unique clash because the row was created meanwhile, the same
 * values are written again as an update, so no change is dropped.
 */
export async function writeOwnSettingsRow(userId: string, columns: Record<string, unknown>): Promise<Result<null>> {
  const row = { user_id: userId, updated_at: new Date().toISOString(), ...columns };
  const { error } = await getBackendClient().from("user_settings").upsert(row, { onConflict: "user_id" });
  if (error?.code === "23505") {
    const { user_id: _key, ...values } = row;
    const retry = await getBackendClient().from("user_settings").update(values).eq("user_id", userId);
    return written(retry.error);
  }
  return written(error);
}

/** Chosen columns of the user's row, null when there is none. */
export async function readOwnSettingsColumns(
  userId: string,
  columns: string,
): Promise<Result<Record<string, unknown> | null>> {
  const { data, error } = await getBackendClient()
    .from("user_settings")
    .select(columns)
    .eq("user_id", userId)
    .maybeSingle();
  return error ? failedWith(error) : succeeded((data as Record<string, unknown> | null) ?? null);
}

export async function getUserSettings(): Promise<UserSettings> {
  try {
    const userId = await signedInUserId();
    if (!userId) return defaultUserSettings();
    const { data: row, error } = await readOwnSettingsColumns(userId, SETTINGS_COLUMNS);
    if (error) return defaultUserSettings();
    return settingsFromRow(row);
  } catch {
    return defaultUserSettings();
  }
}

export async function getAudioStorageMode(): Promise<AudioStorageMode> {
  try {
    const userId = await signedInUserId();
    if (!userId) return DEFAULT_AUDIO_STORAGE_MODE;
    const { data: row } = await readOwnSettingsColumns(userId, "audio_storage_mode");
    const mode = row?.audio_storage_mode;
    return isAudioStorageMode(mode) ? mode : DEFAULT_AUDIO_STORAGE_MODE;
  } catch (error) {
    console.error("[user-settings] getAudioStorageMode failed:", error);
    return DEFAULT_AUDIO_STORAGE_MODE;
  }
}

export async function saveUserSettings(partial: Partial<UserSettings>): Promise<Result<null>> {
  const userId = await signedInUserId();
  if (!userId) return failedWith(new Error("Not authenticated"));
  return writeOwnSettingsRow(userId, columnsFromSettings(partial));
}
