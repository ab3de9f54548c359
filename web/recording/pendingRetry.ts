// The notes feed's retry of a queued recording: the upload road run on a
// pending-upload entry rather than an upload card. It shares the card's run
// lock, resumes after the entry's last mark, and never makes a second note.
import { signedInUserId } from "../shell/backendClient";
import { commands } from "../shell/catalogue";
import { invoke } from "../shell/native";
import { getAudioStorageMode, keepsLocalCopy } from "../common/userSettings";
import { linkNoteToEvent } from "./calendarLink";
import { claimRecordingRun, releaseRecordingRun } from "./runLock";
import { rememberKeptCopy } from "./startupCleanup";
import {
  classifyUploadError,
  compressRecordingOpus,
  createNoteOnce,
  desktopAudioFormat,
  newObjectPath,
  pendingRecordings,
  rawErrorText,
  uploadResumable,
  type UploadProgress,
} from "./upload";
import { sizeForUpload } from "./uploadRun";

export interface PendingRetryDeps {
  userId(): Promise<string | null>;
  keepsLocalCopy(): Promise<boolean>;
  linkNoteToEvent(noteId: string, eventId: string): Promise<void>;
  /** Called when the local copy stays on the device. */
  keptLocalCopy(path: string): void;
}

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
    const userId = await deps.userId();
    if (!userId) throw new Error("Not authenticated");

    if (!storagePath && !noteId && filePath.toLowerCase().endsWith(".wav")) {
      const ogg = await compressRecordingOpus(filePath);
      ({ filePath, durationSec } = ogg);
      pendingRecordings.update(entryId, { filePath, fileSize: ogg.fileSize, durationSec });
    }
    const format = desktopAudioFormat(filePath);

    // Once uploaded, the object is what counts: the size recorded with it
    // stands, and a local file that has gone since does not stop the note.
    if (storagePath) {
      size = start.fileSize;
    } else {
      size = await sizeForUpload(filePath, "Recording file not found. It may have been deleted from disk.");
      pendingRecordings.update(entryId, { fileSize: size });
      const objectPath = newObjectPath(userId, format.extension);
      await uploadResumable(filePath, size, objectPath, format.mime, onProgress);
      storagePath = objectPath;
      pendingRecordings.update(entryId, { storagePath });
    }

    if (!noteId) {
      noteId = await createNoteOnce(
        { storagePath, durationSec, fileSizeBytes: size, recordedAt: start.recordedAt ?? start.createdAt },
        entryId,
      );
    }

    if (start.linkedEventId) await deps.linkNoteToEvent(noteId, start.linkedEventId).catch(() => undefined);

    const keep = await deps.keepsLocalCopy().catch(() => true);
    if (keep) deps.keptLocalCopy(filePath);
    else void invoke(commands.cleanupRecordingFile, { path: filePath }).catch(() => undefined);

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
