// The upload pipeline's public face: the pieces that turn a finished recording
// into a note. The recording controller strings them together on its upload
// cards; the notes feed retries queued recordings with them.
export type {
  AudioFormat,
  CompressedRecording,
  CreateNoteFromUploadRequest,
  NewPendingRecording,
  PendingRecording,
  RecordingResult,
  UploadProgress,
} from "./types";

export { CHUNK_SIZE_BYTES, UPLOAD_LIMIT_BYTES, uploadResumable, storageEndpoint } from "./uploadResumable";
export { createNoteFromUpload } from "./createNoteFromUpload";
export { pendingRecordings, PENDING_RECORDINGS_KEY } from "./pendingRecordings";
export { recordingKey, newObjectPath, isRecordingEntryPath } from "./recordingKey";
export { classifyUploadError, rawErrorText, isEmptyRecordingError } from "./uploadErrors";
export { compressRecordingOpus, desktopAudioFormat } from "./compression";
export {
  compressStage,
  createNoteOnce,
  isWavPath,
  linkEventStage,
  localCopyStage,
  requireUserId,
  sizeForUpload,
  uploadStage,
  type UploadStageDeps,
} from "./uploadRuns";
