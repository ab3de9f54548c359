// The web UI's single owner of the current recording and of the uploads that
// follow it, mounted once inside the signed-in part of the main window.
import { createContext, type ReactNode, useContext, useEffect, useState, useSyncExternalStore } from "react";
import { useAuth } from "../common/session/AuthProvider";
import { invoke } from "../shell/native";
import { autoLinkNote } from "./calendarLink";
import { runUploadCard } from "./cardUpload";
import { type ControllerDeps, createRecordingController } from "./controller";
import { saveRecordingMarkers } from "./recordingApi";
import { rememberRecordingStart } from "./recordingStarts";
import { getSilenceTimeoutMinutes } from "./silenceTimeout";
import { cleanupOrphanedRecordings } from "./startupCleanup";
import { getCaptureSystemAudio } from "./systemAudio";
import type { RecordingValue } from "./types";
import { pendingRecordings } from "./upload/pendingRecordings";
import { uploadShellDeps } from "./uploadShellDeps";

const RecordingContext = createContext<RecordingValue | null>(null);

const shellDeps: ControllerDeps = {
  invoke,
  captureSystemAudio: getCaptureSystemAudio,
  silenceTimeoutMinutes: () => getSilenceTimeoutMinutes(),
  cleanupOrphans: () => cleanupOrphanedRecordings(),
  recordingStarted: rememberRecordingStart,
  runUpload: (entryId, access) =>
    runUploadCard(entryId, {
      ...access,
      ...uploadShellDeps,
      saveMarkers: saveRecordingMarkers,
      autoLinkNote,
    }),
};

/** Mounted for one signed-in user (the signed-in part starts afresh for another). */
export function RecordingProvider({ children }: { children: ReactNode }) {
  const userId = useAuth().user?.id ?? null;
  const [controller] = useState(() => {
    // Before the first drawing of the screens that show the queue.
    pendingRecordings.setOwner(userId);
    return createRecordingController(shellDeps);
  });
  const value = useSyncExternalStore(controller.subscribe, controller.getValue);

  useEffect(() => {
    pendingRecordings.setOwner(userId);
    void controller.mount();
    return () => {
      controller.dispose();
      pendingRecordings.setOwner(null);
    };
  }, [controller, userId]);

  return <RecordingContext.Provider value={value}>{children}</RecordingContext.Provider>;
}

export function useRecording(): RecordingValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within RecordingProvider");
  return value;
}
