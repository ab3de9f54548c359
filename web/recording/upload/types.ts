// Records shared by the upload pipeline, the recording controller and the notes feed.
import type { RecordingResult } from "../../shell/catalogue";

/** One entry of the pending-upload queue, keyed by its recording key. */
export interface PendingRecording {
  id: string;
  /** Local recording file; replaced by the Ogg file once compressed. */
  filePath: string;
  fileSize: number;
  durationSec: number;
  sampleRate: number;
  /** ISO time at which the entry was added. */
  createdAt: string;
  status: "pending" | "failed";
  /** Classified user message of the last failure. */
  error?: string;
  /** Raw text of the last failure (written by the notes feed's retry). */
  rawError?: string;
  /** Object path in bucket "audio" once uploaded. */
  storagePath?: string;
  noteId?: string;
  linkedEventId?: string;
  /** ISO time the recording started. */
  recordedAt?: string;
  /** The user who recorded it; absent while it cannot be known (queued before entries had owners). */
  userId?: string;
}

/** The fields a caller gives to `pendingRecordings.add`. */
export type NewPendingRecording = Omit<PendingRecording, "id" | "createdAt" | "status">;

export type { RecordingResult } from "../../shell/catalogue";

export interface AudioFormat {
  mime: "audio/ogg";
  extension: "ogg";
  codec: "opus";
}

/** The Ogg file made from a WAV recording. */
export type CompressedRecording = RecordingResult & AudioFormat;

/** The varying part of the "create-note-from-upload" request; "source" and "mimeType" are fixed. */
export interface CreateNoteFromUploadRequest {
  storagePath: string;
  durationSec: number;
  fileSizeBytes: number;
  /** ISO time the recording started. */
  recordedAt: string;
}

export type UploadProgress = (fraction: number) => void;
