// The upload card's run: compress, upload, create the note, save markers,
// link the event, drop the local copy, finish. Every finished stage leaves its
// mark on the item (and its queue entry), so a retry resumes after it. The
// stages themselves are shared with the notes feed's retry (./upload/uploadRuns.ts).
import { formatFileSize } from "../common/formats";
import { claimRecordingRun, releaseRecordingRun } from "./runLock";
import type { RecordingMarker, UploadItem } from "./types";
import { desktopAudioFormat } from "./upload/compression";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { PendingRecording } from "./upload/types";
import { classifyUploadError } from "./upload/uploadErrors";
import {
  compressStage,
  createNoteOnce,
  isWavPath,
  linkEventStage,
  localCopyStage,
  requireUserId,
  sizeForUpload,
  type UploadStageDeps,
  uploadStage,
} from "./upload/uploadRuns";

export interface UploadRunDeps extends UploadStageDeps {
  item(id: string): UploadItem | undefined;
  patch(id: string, fields: Partial<UploadItem>): void;
  remove(id: string): void;
  saveMarkers(noteId: string, userId: string, markers: RecordingMarker[]): Promise<void>;
  autoLinkNote(noteId: string, at: Date): Promise<void>;
}

class ItemGone extends Error {}

/** Marks another run (the notes feed's retry) left in the queue entry that the item lacks. */
export function marksOf(item: UploadItem, entry: PendingRecording): Partial<UploadItem> {
  const marks: Partial<UploadItem> = {};
  if (isWavPath(item.filePath) && entry.filePath.toLowerCase().endsWith(".ogg")) {
    Object.assign(marks, { filePath: entry.filePath, fileSize: entry.fileSize, durationSec: entry.durationSec });
  }
  if (!item.storagePath && entry.storagePath) marks.storagePath = entry.storagePath;
  if (!item.noteId && entry.noteId) marks.noteId = entry.noteId;
  return marks;
}

/** Adds the item's recording to the pending-upload queue with the given extra fields; returns the entry id. */
export function queueUploadItem(item: UploadItem, fields: Partial<PendingRecording>): string {
  const entry = pendingRecordings.add({
    filePath: item.filePath,
    durationSec: item.durationSec,
    fileSize: item.fileSize,
    sampleRate: item.sampleRate,
  });
  pendingRecordings.update(entry.id, {
    ...fields,
    linkedEventId: item.linkedEventId,
    recordedAt: new Date(item.recordingStartedAt).toISOString(),
  });
  return entry.id;
}

/** Runs the item's remaining stages; false when another run of the same recording is under way. */
export async function runUploadItem(id: string, deps: UploadRunDeps): Promise<boolean> {
  const start = deps.item(id);
  if (!start) return true;
  if (!claimRecordingRun(start.filePath)) return false;
  const lockedPath = start.filePath;
  const current = () => {
    const item = deps.item(id);
    if (!item) throw new ItemGone();
    return item;
  };
  const mark = (fields: Partial<UploadItem>, entryFields: Partial<PendingRecording>) => {
    deps.patch(id, fields);
    const entryId = deps.item(id)?.pendingId;
    if (entryId) pendingRecordings.update(entryId, entryFields);
  };

  try {
    let item = current();
    if (item.pendingId) {
      const entry = pendingRecordings.find(item.pendingId);
      // Finished, deleted or cleaned up elsewhere (the notes feed): nothing is left to do here.
      if (!entry) {
        deps.remove(id);
        return true;
      }
      deps.patch(id, marksOf(item, entry));
      item = current();
    }
    const compressed = await compressStage(item);
    if (compressed) {
      current();
      mark(compressed, compressed);
    }
    const format = desktopAudioFormat(current().filePath);
    const userId = await requireUserId(deps);
    item = current();

    if (!item.storagePath) {
      deps.patch(id, { progressLabel: "Preparing upload…", progressFraction: 0 });
      const size = await sizeForUpload(item.filePath, "Recording file not found on disk.");
      console.debug(`[recording] uploading audio: ${formatFileSize(size)}`);
      deps.patch(id, { progressLabel: "Uploading audio…" });
      const objectPath = await uploadStage(item.filePath, size, userId, format, (fraction) => {
        if (deps.item(id)) {
          deps.patch(id, {
            progressLabel: `Uploading audio… ${Math.round(fraction * 100)}%`,
            progressFraction: fraction,
          });
        }
      });
      current();
      mark({ storagePath: objectPath, progressFraction: 1 }, { storagePath: objectPath });
      item = current();
    }

    if (!item.noteId) {
      deps.patch(id, { progressLabel: "Creating note…" });
      const noteId = await createNoteOnce(
        {
          storagePath: item.storagePath!,
          durationSec: item.durationSec,
          fileSizeBytes: item.fileSize,
          recordedAt: new Date(item.recordingStartedAt).toISOString(),
        },
        item.pendingId,
      );
      current();
      mark({ noteId }, { noteId });
      item = current();
    }
    const noteId = item.noteId!;

    if (item.markers.length > 0 && !item.markersSaved) {
      deps.patch(id, { progressLabel: "Saving markers…" });
      await deps.saveMarkers(noteId, userId, item.markers);
      deps.patch(id, { markersSaved: true });
      item = current();
    }

    await linkEventStage(noteId, item.linkedEventId, deps, (note) => deps.autoLinkNote(note, new Date()));
    await localCopyStage(item.filePath, deps);

    item = current();
    if (item.pendingId) pendingRecordings.remove(item.pendingId);
    deps.remove(id);
  } catch (error) {
    if (error instanceof ItemGone) return true;
    const item = deps.item(id);
    if (!item) return true;
    const message = classifyUploadError(error, "recording-upload");
    let pendingId = item.pendingId;
    if (pendingId && pendingRecordings.find(pendingId)) {
      pendingRecordings.markFailed(pendingId, message);
    } else {
      try {
        pendingId = queueUploadItem(item, {
          status: "failed",
          error: message,
          noteId: item.noteId,
          storagePath: item.storagePath,
        });
      } catch (spill) {
        console.error("[recording] failed to spill to pending:", spill);
        pendingId = undefined;
      }
    }
    deps.patch(id, { status: "error", errorMessage: message, pendingId, progressFraction: 0 });
  } finally {
    releaseRecordingRun(lockedPath);
  }
  return true;
}
