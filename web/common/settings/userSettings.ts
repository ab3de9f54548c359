// The signed-in user's settings as a record: the "user_settings" row read
// with defaults and written through the settings store.
import { signedInUserId } from "../../shell/backendClient";
import { failedWith, type Result } from "../server/result";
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
import { readSettingsColumns, writeSettingsColumns } from "./userSettingsStore";

export { keepsLocalCopy } from "./userSettingsRecord";

export async function getUserSettings(): Promise<UserSettings> {
  try {
    const userId = await signedInUserId();
    if (!userId) return defaultUserSettings();
    const { data: row, error } = await readSettingsColumns(userId, SETTINGS_COLUMNS);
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
    const { data: row } = await readSettingsColumns(userId, "audio_storage_mode");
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
  return writeSettingsColumns(userId, columnsFromSettings(partial));
}
