// The web UI's single owner of the current recording and of the uploads that
// follow it.
import { createContext, useContext, type ReactNode } from "react";
import type { RecordingValue } from "./types";

export type {
  PendingAutoStop,
  RecordingCalendarEvent,
  RecordingMarker,
  RecordingPhase,
  RecordingValue,
  UploadItem,
} from "./types";

const RecordingContext = createContext<RecordingValue | null>(null);

export function RecordingProvider({ children }: { children: ReactNode }) {
  return <RecordingContext.Provider value={null}>{children}</RecordingContext.Provider>;
}

export function useRecording(): RecordingValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within RecordingProvider");
  return value;
}
