// The user-settings record and its mapping to and from the "user_settings" row.
export type AudioStorageMode = "cloud_and_local" | "cloud_only" | "local_only" | "none";

export interface AudioStorageModeInfo {
  mode: AudioStorageMode;
  title: string;
  subtitle: string;
}

/** In the order the Settings screen offers them. */
export const AUDIO_STORAGE_MODES: readonly AudioStorageModeInfo[] = [
  {
    mode: "cloud_and_local",
    title: "Cloud and Device",
    subtitle: "Keep a copy in both cloud and on device. Best for backup.",
  },
  {
    mode: "cloud_only",
    title: "Cloud only",
    subtitle: "Keep audio in the cloud. Saves local storage. Access on any device.",
  },
  {
    mode: "local_only",
    title: "Device Only",
    subtitle: "Keep audio on device. Remove from cloud after transcription.",
  },
  { mode: "none", title: "Privacy Mode", subtitle: "Never retain audio. Audio is discarded after transcription." },
];

export const DEFAULT_AUDIO_STORAGE_MODE: AudioStorageMode = "cloud_and_local";

export interface UserSettings {
  autoTranscribe: boolean;
  audioStorageMode: AudioStorageMode;
  displayName: string | null;
  username: string | null;
  chatModel: string;
  summaryModel: string;
  summaryLanguage: string;
  defaultTaskProvider: string | null;
  vocabulary: string | null;
}

/** The pseudo-model that lets the backend choose. */
const AUTO_MODEL_ID = "auto";

export function defaultUserSettings(): UserSettings {
  return {
    autoTranscribe: true,
    audioStorageMode: DEFAULT_AUDIO_STORAGE_MODE,
    displayName: null,
    username: null,
    chatModel: AUTO_MODEL_ID,
    summaryModel: AUTO_MODEL_ID,
    summaryLanguage: "Auto",
    defaultTaskProvider: null,
    vocabulary: null,
  };
}

const COLUMN_OF: Record<keyof UserSettings, string> = {
  autoTranscribe: "auto_transcribe",
  audioStorageMode: "audio_storage_mode",
  displayName: "display_name",
  username: "username",
  chatModel: "chat_model",
  summaryModel: "summary_model",
  summaryLanguage: "summary_language",
  defaultTaskProvider: "default_task_provider",
  vocabulary: "vocabulary",
};

export const SETTINGS_COLUMNS = Object.values(COLUMN_OF).join(",");

export function isAudioStorageMode(value: unknown): value is AudioStorageMode {
  return AUDIO_STORAGE_MODES.some((m) => m.mode === value);
}

export function keepsLocalCopy(mode: AudioStorageMode): boolean {
  return mode === "cloud_and_local" || mode === "local_only";
}

export const DEFAULT_SILENCE_MINUTES = 10;
/** The silence auto-stop choices, in minutes (0 = off), in the order they are shown. */
export const SILENCE_TIMEOUT_CHOICES: readonly number[] = [0, 5, 10, 15];

/** The "silence_timeout_min" column; anything but one of the choices reads as the default. */
export function silenceMinutesFromColumn(value: unknown): number {
  return typeof value === "number" && SILENCE_TIMEOUT_CHOICES.includes(value) ? value : DEFAULT_SILENCE_MINUTES;
}

const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);
const textOr = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);

export function settingsFromRow(row: Record<string, unknown> | null | undefined): UserSettings {
  const defaults = defaultUserSettings();
  if (!row) return defaults;
  return {
    autoTranscribe: typeof row.auto_transcribe === "boolean" ? row.auto_transcribe : defaults.autoTranscribe,
    audioStorageMode: isAudioStorageMode(row.audio_storage_mode) ? row.audio_storage_mode : defaults.audioStorageMode,
    displayName: textOrNull(row.display_name),
    username: textOrNull(row.username),
    chatModel: textOr(row.chat_model, defaults.chatModel),
    summaryModel: textOr(row.summary_model, defaults.summaryModel),
    summaryLanguage: textOr(row.summary_language, defaults.summaryLanguage),
    defaultTaskProvider: textOrNull(row.default_task_provider),
    vocabulary: textOrNull(row.vocabulary),
  };
}

/** The columns for the fields present in a partial record (null stays null; absent fields are left out). */
export function columnsFromSettings(partial: Partial<UserSettings>): Record<string, unknown> {
  const columns: Record<string, unknown> = {};
  for (const field of Object.keys(COLUMN_OF) as (keyof UserSettings)[]) {
    if (Object.prototype.hasOwnProperty.call(partial, field) && partial[field] !== undefined)
      columns[COLUMN_OF[field]] = partial[field];
  }
  return columns;
}
