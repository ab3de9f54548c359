// The storage modes as the "Audio Retention" control shows them, and the
// confirmation a mode without a cloud copy asks for.
import { Cloud, EyeOff, Files, Laptop, type LucideIcon } from "lucide-react";
import { AUDIO_STORAGE_MODES, type AudioStorageMode } from "../common/settings/userSettingsRecord";

export const STORAGE_MODE_ICONS: Record<AudioStorageMode, LucideIcon> = {
  cloud_and_local: Files,
  cloud_only: Cloud,
  local_only: Laptop,
  none: EyeOff,
};

export const storageModeInfo = (mode: AudioStorageMode) =>
  AUDIO_STORAGE_MODES.find((m) => m.mode === mode) ?? AUDIO_STORAGE_MODES[0];

/** The modes that keep no cloud copy: they need transcription, and a confirmation. */
export const needsTranscription = (mode: AudioStorageMode) => mode === "local_only" || mode === "none";

export function storageConfirmation(
  mode: AudioStorageMode,
  autoTranscribe: boolean,
): { title: string; message: string } {
  const prefix = autoTranscribe ? "" : "Auto-transcribe will be turned on. ";
  const text =
    mode === "none"
      ? "New recordings will be transcribed, then both the cloud and on-device copies are deleted. Only the transcript is kept."
      : "New recordings will be transcribed, then the cloud copy is removed. The audio stays only on this device.";
  return { title: `Switch to ${storageModeInfo(mode).title}?`, message: prefix + text };
}
