// The notes feed's retry of a queued recording: the upload road
// (./upload/runQueuedUpload.ts) walked from the feed, with the progress shown
// on the feed's row and a failure recorded with its raw text.

import { runQueuedUpload } from "./upload/runQueuedUpload";
import type { UploadProgress } from "./upload/types";
import { classifyUploadError, rawErrorText } from "./upload/uploadErrors";
import type { UploadStageDeps } from "./upload/uploadStages";
import { uploadShellDeps } from "./uploadShellDeps";

/** The feed's retry asks nothing beyond what the stages ask. */
export type FeedRetryDeps = UploadStageDeps;

/** "finished": the note exists and the entry is gone; "failed": the entry holds the failure; "busy": another run has the recording. */
export type PendingRetryOutcome = "finished" | "failed" | "busy";

export async function retryPendingRecording(
  entryId: string,
  onProgress?: UploadProgress,
  deps: FeedRetryDeps = uploadShellDeps,
): Promise<PendingRetryOutcome> {
  const result = await runQueuedUpload(entryId, {
    ...deps,
    missingFileText: "Recording file not found. It may have been deleted from disk.",
    onProgress,
    describeFailure(error, entry, size) {
      const raw = rawErrorText(error);
      console.error(
        `[pending-upload] retry failed for ${entry.filePath} (size=${size}, hasStoragePath=${Boolean(entry.storagePath)}, hasNoteId=${Boolean(entry.noteId)}): ${raw}`,
        error,
      );
      return { message: classifyUploadError(error, "pending-upload"), raw };
    },
  });
  return result.outcome;
}
