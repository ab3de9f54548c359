// The web UI's single owner of the current recording and of the uploads that
// follow it, mounted once inside the signed-in part of the main window.
import { createContext, type ReactNode, useContext, useEffect, useState, useSyncExternalStore } from "react";
import { invoke } from "../shell/native";
import { autoLinkNote } from "./calendarLink";
import { runUploadCard } from "./cardUpload";
import { type ControllerDeps, createRecordingController } from "./controller";
import { saveRecordingMarkers } from "./markers";
import { getSilenceTimeoutMinutes } from "./silenceTimeout";
import { cleanupOrphanedRecordings } from "./startupCleanup";
import { getCaptureSystemAudio } from "./systemAudio";
import type { RecordingValue } from "./types";
import { uploadShellDeps } from "./uploadShellDeps";

const RecordingContext = createContext<RecordingValue | null>(null);

const shellDeps: ControllerDeps = {
  invoke,
  captureSystemAudio: getCaptureSystemAudio,
  silenceTimeoutMinutes: () => getSilenceTimeoutMinutes(),
  cleanupOrphans: () => cleanupOrphanedRecordings(),
  runUpload: (entryId, access) =>
    runUploadCard(entryId, {
      ...access,
      ...uploadShellDeps,
      saveMarkers: saveRecordingMarkers,
      autoLinkNote,
    }),
};

export function RecordingProvider({ children }: { children: ReactNode }) {
  const [controller] = useState(() => createRecordingController(shellDeps));
  const value = useSyncExternalStore(controller.subscribe, controller.getValue);

  useEffect(() => {
    void controller.mount();
    return () => controller.dispose();
  }, [controller]);

  return <RecordingContext.Provider value={value}>{children}</RecordingContext.Provider>;
}

export function useRecording(): RecordingValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within RecordingProvider");
  return value;
}
