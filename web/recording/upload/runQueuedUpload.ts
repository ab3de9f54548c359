// One upload of a queued recording, whichever road started it: the upload
// card after a stop (../cardUpload.ts) or the notes feed's retry
// (../feedRetry.ts). The queue entry is the one record of the recording on
// its way, and this walk its one writer: every finished stage leaves its mark
// there at once, so a later run resumes after the last one and never makes a
// second note; a failure is recorded there too. One run at a time per
// recording (../runLock.ts).
import { claimRecordingRun, releaseRecordingRun } from "../runLock";
import { announceUploadedNote } from "../uploadedNotes";
import { desktopAudioFormat } from "./compression";
import { pendingRecordings } from "./pendingRecordings";
import type { PendingRecording, UploadProgress } from "./types";
import {
  compressStage,
  createNoteOnce,
  linkEventStage,
  localCopyStage,
  requireUserId,
  sizeForUpload,
  type UploadStageDeps,
  uploadStage,
} from "./uploadStages";

/** A step a road may show as it begins; "uploaded" is the upload's end. */
export type UploadStep = "sizing" | "uploading" | "uploaded" | "creating-note";

/** What a failed run records in its entry: the user's message, and the raw text where the road keeps it. */
interface UploadFailure {
  message: string;
  raw?: string;
}

/** What one road adds to the stages: its texts, what it shows, and its own extra stages. */
export interface UploadRoad extends UploadStageDeps {
  /** The failure text when the recording's file is missing from the disk. */
  missingFileText: string;
  /** `size` is the size being uploaded, 0 until the sizing step has measured it. */
  onStep?(step: UploadStep, size: number): void;
  onProgress?: UploadProgress;
  /** Runs once the note exists, before the event is linked. */
  afterNote?(noteId: string, userId: string): Promise<void>;
  /** Links the note when the entry names no event. */
  autoLink?(noteId: string): Promise<void>;
  /** The failure's texts, given the run's last view of the entry and the size it measured. */
  describeFailure(error: unknown, entry: PendingRecording, size: number): UploadFailure;
}

/**
 * "finished": the note exists and the entry is gone (or was gone at the start);
 * "busy": another run has the recording; "failed": the entry holds the failure.
 */
export type QueuedUploadResult = { outcome: "finished" } | { outcome: "busy" } | { outcome: "failed"; message: string };

export async function runQueuedUpload(entryId: string, road: UploadRoad): Promise<QueuedUploadResult> {
  const start = pendingRecordings.find(entryId);
  if (!start) return { outcome: "finished" };
  if (!claimRecordingRun(start.filePath)) return { outcome: "busy" };

  // The run's own copy carries on should the stored entry vanish meanwhile.
  let entry = start;
  const mark = (fields: Partial<PendingRecording>) => {
    entry = { ...entry, ...fields };
    pendingRecordings.update(entryId, fields);
  };
  let size = 0;
  try {
    const userId = await requireUserId(road);

    const compressed = await compressStage(entry, road);
    if (compressed) mark(compressed);
    const format = desktopAudioFormat(entry.filePath);

    // Once uploaded, the object is what counts: the size recorded with it
    // stands, and a local file that has gone since does not stop the note.
    let storagePath = entry.storagePath;
    if (storagePath) {
      size = entry.fileSize;
    } else {
      road.onStep?.("sizing", 0);
      size = await sizeForUpload(entry.filePath, road.missingFileText, road);
      mark({ fileSize: size });
      road.onStep?.("uploading", size);
      const onProgress = road.onProgress ?? (() => undefined);
      storagePath = await uploadStage(entry.filePath, size, userId, format, onProgress, road);
      mark({ storagePath });
      road.onStep?.("uploaded", size);
    }

    if (!entry.noteId) road.onStep?.("creating-note", size);
    const noteId = await createNoteOnce({ ...entry, storagePath }, size);
    if (noteId !== entry.noteId) mark({ noteId });

    await road.afterNote?.(noteId, userId);
    await linkEventStage(noteId, entry.linkedEventId, road, road.autoLink);
    await localCopyStage(entry.filePath, road);

    pendingRecordings.remove(entryId);
    announceUploadedNote();
    return { outcome: "finished" };
  } catch (error) {
    const failure = road.describeFailure(error, entry, size);
    pendingRecordings.markFailed(entryId, failure.message, failure.raw);
    return { outcome: "failed", message: failure.message };
  } finally {
    releaseRecordingRun(start.filePath);
  }
}
