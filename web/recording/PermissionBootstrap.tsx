// Start-up permission requests: the microphone while undetermined, and the
// system-audio request once per browser-storage profile.
import { useEffect } from "react";
import { commands } from "../shell/catalogue";
import { invoke, isDesktopShell } from "../shell/native";
import { getCaptureSystemAudio, getMicrophonePermissionStatus, requestSystemAudioPermission } from "./systemAudio";

const PROMPTED_KEY = "nemba_sysaudio_login_prompted";

function wasPrompted(): boolean {
  try {
    return window.localStorage.getItem(PROMPTED_KEY) === "1";
  } catch {
    return false;
  }
}

async function runPermissionBootstrap(isUnmounted: () => boolean): Promise<void> {
  try {
    // A failed request is logged here (the Settings screen's wrapper ignores it).
    if ((await getMicrophonePermissionStatus()) === 0) await invoke(commands.requestMicrophonePermission);
  } catch (error) {
    console.error("[PermissionBootstrap] mic permission check failed:", error);
  }
  if (isUnmounted() || !getCaptureSystemAudio()) return;
  if (wasPrompted()) return;
  try {
    await requestSystemAudioPermission();
  } catch (error) {
    console.error("[PermissionBootstrap] system-audio request failed:", error);
  }
  try {
    window.localStorage.setItem(PROMPTED_KEY, "1");
  } catch {
    // ignored
  }
}

export function PermissionBootstrap() {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let unmounted = false;
    void runPermissionBootstrap(() => unmounted);
    return () => {
      unmounted = true;
    };
  }, []);
  return null;
}
