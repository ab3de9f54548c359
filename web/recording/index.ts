// The recording feature's public face for the other features.
export { useRecording, type RecordingCalendarEvent, type RecordingValue } from "./RecordingProvider";
export { retryPendingRecording, type PendingRetryOutcome } from "./pendingRetry";
// The pending-upload queue, which the notes feed shows and retries from.
export { pendingRecordings } from "./upload/pendingRecordings";
export { isEmptyRecordingError } from "./upload/uploadErrors";
export type { PendingRecording } from "./upload/types";
export { onRecordingRuns, recordingRunning } from "./runLock";
export { SILENCE_TIMEOUT_CHOICES, invalidateSilenceTimeout, silenceMinutesFromColumn } from "./silenceTimeout";
export { RecordingCalendarProvider, type RecordingCalendar, type RecordingEventChipProps } from "./RecordingCalendarSlot";
export type { CalendarLinker } from "./calendarLink";
export { AttendeeList } from "./PreRecordSheet";
export {
  getCaptureSystemAudio,
  requestSystemAudioPermission,
  runSystemAudioSelfTest,
  setCaptureSystemAudio,
  type SystemAudioSelfTest,
} from "./systemAudio";
