// The recording feature's public face for the other features.

export { type PendingRetryOutcome, retryPendingRecording } from "./feedRetry";
export { AttendeeList } from "./PreRecordSheet";
export {
  type RecordingCalendar,
  RecordingCalendarProvider,
  type RecordingEventChipProps,
} from "./RecordingCalendarSlot";
export { useRecording } from "./RecordingProvider";
export { onRecordingRuns, recordingRunning } from "./runLock";
export {
  getCaptureSystemAudio,
  requestSystemAudioPermission,
  runSystemAudioSelfTest,
  type SystemAudioSelfTest,
  setCaptureSystemAudio,
} from "./systemAudio";
export type { RecordingCalendarEvent } from "./types";
// The pending-upload queue, which the notes feed shows and retries from.
export { pendingRecordings } from "./upload/pendingRecordings";
export type { PendingRecording } from "./upload/types";
export { isEmptyRecordingError } from "./upload/uploadErrors";
export { onUploadedNote } from "./uploadedNotes";
