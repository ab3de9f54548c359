// The Settings screen's own reads and writes of the user's "user_settings"
// row: the whole row at opening, then one write per change, in the order the
// changes were made.

import {
  type AudioStorageMode,
  columnsFromSettings,
  isAudioStorageMode,
  type UserSettings,
} from "../common/settings/userSettingsRecord";
import {
  type RowWrite,
  readSettingsColumns,
  type SettingsColumns,
  writeSettingsColumns,
} from "../common/settings/userSettingsStore";
import { usernameSaveMessage } from "./username";

export interface ScreenSettings {
  displayName: string;
  username: string;
  autoTranscribe: boolean;
  audioStorageMode: AudioStorageMode;
  chatModel: string;
  summaryModel: string;
  summaryLanguage: string;
  vocabulary: string;
}

export const DEFAULT_SCREEN_SETTINGS: ScreenSettings = {
  displayName: "",
  username: "",
  autoTranscribe: true,
  audioStorageMode: "cloud_and_local",
  chatModel: "auto",
  summaryModel: "auto",
  summaryLanguage: "Auto",
  vocabulary: "",
};

const text = (value: unknown) => (typeof value === "string" ? value : "");
const textOr = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);

function screenSettingsFromRow(row: Record<string, unknown>): ScreenSettings {
  const d = DEFAULT_SCREEN_SETTINGS;
  return {
    displayName: text(row.display_name),
    username: text(row.username),
    autoTranscribe: typeof row.auto_transcribe === "boolean" ? row.auto_transcribe : d.autoTranscribe,
    audioStorageMode: isAudioStorageMode(row.audio_storage_mode) ? row.audio_storage_mode : d.audioStorageMode,
    chatModel: textOr(row.chat_model, d.chatModel),
    summaryModel: textOr(row.summary_model, d.summaryModel),
    summaryLanguage: textOr(row.summary_language, d.summaryLanguage),
    vocabulary: text(row.vocabulary),
  };
}

/** The fields whose emptied text is stored as no value. */
const EMPTY_IS_NULL = ["displayName", "vocabulary"] as const;

/** The row's columns for the changed fields. */
export function columnsOfChange(fields: Partial<ScreenSettings>): SettingsColumns {
  const stored: Partial<UserSettings> = { ...fields };
  for (const field of EMPTY_IS_NULL) if (stored[field] === "") stored[field] = null;
  return columnsFromSettings(stored);
}

/** The row as the screen shows it, and whether it is stored. */
export interface ScreenRow {
  settings: ScreenSettings;
  rowExists: boolean;
}

/** The row as the screen shows it; a failed read counts as no row. */
export async function loadScreenSettings(userId: string): Promise<ScreenRow> {
  try {
    const { data, error } = await readSettingsColumns(userId, "*");
    if (error || !data) return { settings: { ...DEFAULT_SCREEN_SETTINGS }, rowExists: false };
    return { settings: screenSettingsFromRow(data), rowExists: true };
  } catch (error) {
    console.error("[settings] loading settings failed:", error);
    return { settings: { ...DEFAULT_SCREEN_SETTINGS }, rowExists: false };
  }
}

/** What a first write puts into a new row besides the changed columns. */
export interface RowSeed {
  autoTranscribe: boolean;
  displayName: string;
}

/**
 * One screen's writer. Writes go out one after another, so that a change made
 * while the row's first insert is still on its way updates the row that
 * insert made.
 */
export function settingsWriter(userId: string, rowExists: boolean) {
  let exists = rowExists;
  let queue: Promise<unknown> = Promise.resolve();

  async function write(columns: SettingsColumns, seed: RowSeed): Promise<void> {
    const how: RowWrite = exists
      ? "update"
      : { insert: { auto_transcribe: seed.autoTranscribe, display_name: seed.displayName || null } };
    const { error } = await writeSettingsColumns(userId, columns, how);
    exists = true;
    if (error) console.error("[settings] saving failed:", error.message);
  }

  return {
    /** Failures are logged, never shown: the chosen value stays on the screen. */
    save(columns: SettingsColumns, seed: RowSeed): Promise<void> {
      const done = queue
        .then(() => write(columns, seed))
        .catch((error: unknown) => console.error("[settings] saving failed:", error));
      queue = done;
      return done;
    },
    /** The username is written on its own; returns the message to show, or null. */
    async saveUsername(username: string): Promise<string | null> {
      const run = queue.then(async () => {
        const { error } = await writeSettingsColumns(userId, { username });
        if (error) return usernameSaveMessage(error);
        exists = true;
        return null;
      });
      queue = run.catch(() => undefined);
      try {
        return await run;
      } catch (error) {
        return error instanceof Error && error.message ? error.message : usernameSaveMessage({});
      }
    },
  };
}
