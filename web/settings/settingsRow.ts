// The Settings screen's own reads and writes of the user's "user_settings"
// row: the whole row at opening, then one write per change, in the order the
// changes were made.

import { type AudioStorageMode, isAudioStorageMode } from "../common/userSettingsRecord";
import { getBackendClient } from "../shell/backendClient";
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

export function screenSettingsFromRow(row: Record<string, unknown>): ScreenSettings {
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

/** The row as the screen shows it; a failed read counts as no row. */
export async function loadScreenSettings(userId: string): Promise<{ settings: ScreenSettings; rowExists: boolean }> {
  try {
    const { data, error } = await getBackendClient()
      .from("user_settings")
      .select("*")
      .eq("user_id", userId)
      .maybeSingle();
    if (error || !data) return { settings: { ...DEFAULT_SCREEN_SETTINGS }, rowExists: false };
    return { settings: screenSettingsFromRow(data as Record<string, unknown>), rowExists: true };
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

  async function write(columns: Record<string, unknown>, seed: RowSeed): Promise<void> {
    const client = getBackendClient();
    const updatedAt = new Date().toISOString();
    if (!exists) {
      const row = {
        user_id: userId,
        auto_transcribe: seed.autoTranscribe,
        display_name: seed.displayName || null,
        updated_at: updatedAt,
        ...columns,
      };
      const { error } = await client.from("user_settings").insert(row);
      // Created meanwhile (the theme, another screen): then it is an update.
      if (!error || error.code !== "23505") {
        exists = true;
        if (error) console.error("[settings] saving failed:", error.message);
        return;
      }
      exists = true;
    }
    const { error } = await client
      .from("user_settings")
      .update({ ...columns, updated_at: updatedAt })
      .eq("user_id", userId);
    if (error) console.error("[settings] saving failed:", error.message);
  }

  return {
    /** Failures are logged, never shown: the chosen value stays on the screen. */
    save(columns: Record<string, unknown>, seed: RowSeed): Promise<void> {
      const done = queue
        .then(() => write(columns, seed))
        .catch((error: unknown) => console.error("[settings] saving failed:", error));
      queue = done;
      return done;
    },
    /** The username is upserted on its own; answers the message to show, or null. */
    async saveUsername(username: string): Promise<string | null> {
      const run = queue.then(async () => {
        const { error } = await getBackendClient()
          .from("user_settings")
          .upsert({ user_id: userId, username, updated_at: new Date().toISOString() }, { onConflict: "user_id" });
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

export type SettingsWriter = ReturnType<typeof settingsWriter>;
