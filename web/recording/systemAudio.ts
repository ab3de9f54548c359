// The system-audio preference and thin wrappers of the permission and
// self-test commands, for the Settings screen and the permission bootstrap.
import { invoke } from "../shell/native";
import { CAPTURE_SYSTEM_AUDIO_KEY, getCaptureSystemAudio } from "../shell/permissions";

export {
  CAPTURE_SYSTEM_AUDIO_KEY,
  getCaptureSystemAudio,
  getMicrophonePermissionStatus,
  requestSystemAudioPermission,
} from "../shell/permissions";

/** Asks for the microphone; a refusal or failure is the caller's to find out from the status. */
export async function requestMicrophonePermission(): Promise<void> {
  try {
    await invoke("request_microphone_permission");
  } catch {
    // Ignored: the permission status tells what came of it.
  }
}

export async function getCaptureSystemAudioAsync(): Promise<boolean> {
  return getCaptureSystemAudio();
}

export function setCaptureSystemAudio(on: boolean): void {
  try {
    window.localStorage.setItem(CAPTURE_SYSTEM_AUDIO_KEY, on ? "1" : "0");
  } catch {
    // Storage may be unavailable; the default (on) applies then.
  }
}

export interface SystemAudioSelfTest {
  available: boolean;
  started: boolean;
  permissionGranted: boolean;
  frames: number;
  peak: number;
  sampleRate: number;
  message: string;
  diagnostics: unknown;
}

export function runSystemAudioSelfTest(): Promise<SystemAudioSelfTest> {
  return invoke<SystemAudioSelfTest>("system_audio_self_test");
}
