// The notes feed's retry of a queued recording: the upload road's stages
// (./upload/uploadRuns.ts) run on a pending-upload entry rather than an upload
// card. It shares the card's run lock, resumes after the entry's last mark,
// and never makes a second note.

import { getAudioStorageMode, keepsLocalCopy } from "../common/userSettings";
import { signedInUserId } from "../shell/backendClient";
import { linkNoteToEvent } from "./calendarLink";
import { claimRecordingRun, releaseRecordingRun } from "./runLock";
import { rememberKeptCopy } from "./startupCleanup";
import { desktopAudioFormat } from "./upload/compression";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { UploadProgress } from "./upload/types";
import { classifyUploadError, rawErrorText } from "./upload/uploadErrors";
import {
  compressStage,
  createNoteOnce,
  linkEventStage,
  localCopyStage,
  requireUserId,
  sizeForUpload,
  type UploadStageDeps,
  uploadStage,
} from "./upload/uploadRuns";

/** The feed's retry asks nothing beyond what the shared stages ask. */
export type PendingRetryDeps = UploadStageDeps;

const shellDeps: PendingRetryDeps = {
  userId: signedInUserId,
  keepsLocalCopy: async () => keepsLocalCopy(await getAudioStorageMode()),
  linkNoteToEvent,
  keptLocalCopy: rememberKeptCopy,
};

/** "finished": the note exists and the entry is gone; "failed": the entry holds the failure; "busy": another run has the recording. */
export type PendingRetryOutcome = "finished" | "failed" | "busy";

export async function retryPendingRecording(
  entryId: string,
  onProgress: UploadProgress = () => undefined,
  deps: PendingRetryDeps = shellDeps,
): Promise<PendingRetryOutcome> {
  const start = pendingRecordings.find(entryId);
  if (!start) return "finished";
  if (!claimRecordingRun(start.filePath)) return "busy";

  let { filePath, durationSec, storagePath, noteId } = start;
  let size = 0;
  try {
    const userId = await requireUserId(deps);

    const compressed = await compressStage({ filePath, storagePath, noteId });
    if (compressed) {
      ({ filePath, durationSec } = compressed);
      pendingRecordings.update(entryId, compressed);
    }
    const format = desktopAudioFormat(filePath);

    // Once uploaded, the object is what counts: the size recorded with it
    // stands, and a local file that has gone since does not stop the note.
    if (storagePath) {
      size = start.fileSize;
    } else {
      size = await sizeForUpload(filePath, "Recording file not found. It may have been deleted from disk.");
      pendingRecordings.update(entryId, { fileSize: size });
      storagePath = await uploadStage(filePath, size, userId, format, onProgress);
      pendingRecordings.update(entryId, { storagePath });
    }

    if (!noteId) {
      noteId = await createNoteOnce(
        { storagePath, durationSec, fileSizeBytes: size, recordedAt: start.recordedAt ?? start.createdAt },
        entryId,
      );
    }

    await linkEventStage(noteId, start.linkedEventId, deps);
    await localCopyStage(filePath, deps);

    pendingRecordings.remove(entryId);
    return "finished";
  } catch (error) {
    const raw = rawErrorText(error);
    console.error(
      `[pending-upload] retry failed for ${filePath} (size=${size}, hasStoragePath=${Boolean(storagePath)}, hasNoteId=${Boolean(noteId)}): ${raw}`,
      error,
    );
    pendingRecordings.markFailed(entryId, classifyUploadError(error, "pending-upload"), raw);
    return "failed";
  } finally {
    releaseRecordingRun(start.filePath);
  }
}
