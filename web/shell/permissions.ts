// The recorder's permission commands and the system-audio preference, as
// the start-up permission requests need them.
import { invoke } from "./native";

export const CAPTURE_SYSTEM_AUDIO_KEY = "nemba_capture_system_audio";

/** 0 not determined, 1 restricted, 2 denied, 3 authorised; 3 when the command fails. */
export async function getMicrophonePermissionStatus(): Promise<number> {
  try {
    return Number(await invoke<number>("microphone_permission_status"));
  } catch {
    return 3;
  }
}

export function requestMicrophonePermission(): Promise<unknown> {
  return invoke("request_microphone_permission");
}

/** False when the command fails. */
export async function requestSystemAudioPermission(): Promise<boolean> {
  try {
    return Boolean(await invoke<boolean>("request_system_audio_permission"));
  } catch {
    return false;
  }
}

export function getCaptureSystemAudio(): boolean {
  try {
    return window.localStorage.getItem(CAPTURE_SYSTEM_AUDIO_KEY) !== "0";
  } catch {
    return true;
  }
}
