// The stages of the upload road, each on its own: compress, size, upload,
// create the note once, link the event, settle the local copy. The walk that
// runs them in order over a queue entry is ./runQueuedUpload.ts.
import { commands } from "../../shell/catalogue";
import { invoke } from "../../shell/native";
import { compressRecordingOpus } from "./compression";
import { createNoteFromUpload } from "./createNoteFromUpload";
import { pendingRecordings } from "./pendingRecordings";
import { newObjectPath } from "./recordingKey";
import type { AudioFormat, CreateNoteFromUploadRequest, PendingRecording, UploadProgress } from "./types";
import { UPLOAD_LIMIT_BYTES, uploadResumable } from "./uploadResumable";

/** What the stages ask of the world around a run. */
export interface UploadStageDeps {
  userId(): Promise<string | null>;
  keepsLocalCopy(): Promise<boolean>;
  linkNoteToEvent(noteId: string, eventId: string): Promise<void>;
  /** Called when the local copy stays on the device. */
  keptLocalCopy(path: string): void;
}

/** The marks a run has reached, as far as the stages that skip on them need to know. */
type StageMarks = Pick<PendingRecording, "filePath" | "storagePath" | "noteId">;

type CompressedMarks = Pick<PendingRecording, "filePath" | "fileSize" | "durationSec">;

/** The signed-in user's id; the run fails with "Not authenticated" without one. */
export async function requireUserId(deps: Pick<UploadStageDeps, "userId">): Promise<string> {
  const userId = await deps.userId();
  if (!userId) throw new Error("Not authenticated");
  return userId;
}

function isWavPath(path: string): boolean {
  return path.toLowerCase().endsWith(".wav");
}

/**
 * The compress stage: a WAV that is neither uploaded nor made into a note
 * becomes Ogg Opus. Returns the marks it leaves (the Ogg file's path, size
 * and duration), or null when the stage does not run.
 */
export async function compressStage(marks: StageMarks): Promise<CompressedMarks | null> {
  if (marks.storagePath || marks.noteId || !isWavPath(marks.filePath)) return null;
  const ogg = await compressRecordingOpus(marks.filePath);
  return { filePath: ogg.filePath, fileSize: ogg.fileSize, durationSec: ogg.durationSec };
}

function tooLargeMessage(size: number): string {
  return `File too large (${(size / 1073741824).toFixed(2)} GB). Split the recording or contact support.`;
}

/** The size stage: the file's size, refused when it is missing (0) or above the upload limit. */
export async function sizeForUpload(path: string, notFoundText: string): Promise<number> {
  const size = Number(await invoke(commands.recordingFileSize, { path }).catch(() => 0)) || 0;
  if (size === 0) throw new Error(notFoundText);
  if (size > UPLOAD_LIMIT_BYTES) throw new Error(tooLargeMessage(size));
  return size;
}

/** The upload stage: the whole file to a new object of the user's; returns the object path (its mark). */
export async function uploadStage(
  path: string,
  size: number,
  userId: string,
  format: AudioFormat,
  onProgress: UploadProgress,
): Promise<string> {
  const objectPath = newObjectPath(userId, format.extension);
  await uploadResumable(path, size, objectPath, format.mime, onProgress);
  return objectPath;
}

/**
 * The note of a recording: the one its queue entry already holds, or a new
 * one whose id is written into the entry as soon as the backend replies.
 */
export async function createNoteOnce(request: CreateNoteFromUploadRequest, entryId?: string): Promise<string> {
  const held = entryId ? pendingRecordings.find(entryId)?.noteId : undefined;
  if (held) return held;
  const noteId = await createNoteFromUpload(request);
  if (entryId) pendingRecordings.update(entryId, { noteId });
  return noteId;
}

/**
 * The event stage: the note joins the chosen event, or, without one, whatever
 * `autoLink` finds (the card links the meeting under way; the feed nothing).
 * The note stands without its calendar link when linking fails.
 */
export async function linkEventStage(
  noteId: string,
  eventId: string | undefined,
  deps: Pick<UploadStageDeps, "linkNoteToEvent">,
  autoLink?: (noteId: string) => Promise<void>,
): Promise<void> {
  try {
    if (eventId) await deps.linkNoteToEvent(noteId, eventId);
    else if (autoLink) await autoLink(noteId);
  } catch {
    // Failures are ignored.
  }
}

/** The local-copy stage: the file stays when the storage mode keeps a device copy (or cannot be read), else it goes. */
export async function localCopyStage(
  path: string,
  deps: Pick<UploadStageDeps, "keepsLocalCopy" | "keptLocalCopy">,
): Promise<void> {
  const keep = await deps.keepsLocalCopy().catch(() => true);
  if (keep) deps.keptLocalCopy(path);
  else void invoke(commands.cleanupRecordingFile, { path }).catch(() => undefined);
}
