// The system-audio preference and thin wrappers of the permission and
// self-test commands, for the Settings screen and the permission bootstrap.
import { commands, type SystemAudioSelfTest } from "../shell/catalogue";
import { invoke } from "../shell/native";

export type { SystemAudioSelfTest } from "../shell/catalogue";

const CAPTURE_SYSTEM_AUDIO_KEY = "nemba_capture_system_audio";

/** 0 not determined, 1 restricted, 2 denied, 3 authorised; 3 when the command fails. */
export async function getMicrophonePermissionStatus(): Promise<number> {
  try {
    return Number(await invoke(commands.microphonePermissionStatus));
  } catch {
    return 3;
  }
}

/** False when the command fails. */
export async function requestSystemAudioPermission(): Promise<boolean> {
  try {
    return Boolean(await invoke(commands.requestSystemAudioPermission));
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

export function setCaptureSystemAudio(on: boolean): void {
  try {
    window.localStorage.setItem(CAPTURE_SYSTEM_AUDIO_KEY, on ? "1" : "0");
  } catch {
    // Storage may be unavailable; the default (on) applies then.
  }
}

export function runSystemAudioSelfTest(): Promise<SystemAudioSelfTest> {
  return invoke(commands.systemAudioSelfTest);
}
