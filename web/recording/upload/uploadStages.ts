// The stages of the upload road, each on its own: compress, size, upload,
// create the note once, link the event, settle the local copy. The walk that
// runs them in order over a queue entry is ./runQueuedUpload.ts. The stages
// write nothing into the entry: each returns what the walk marks there.
import { commands } from "../../shell/catalogue";
import type { Invoke } from "../../shell/native";
import { createNoteFromUpload } from "../recordingApi";
import { compressRecordingOpus } from "./compression";
import { newObjectPath } from "./recordingKey";
import type { AudioFormat, PendingRecording, UploadProgress } from "./types";
import { uploadResumable } from "./uploadResumable";

/** What the stages ask of the world around a run. */
export interface UploadStageDeps {
  /** The shell's commands: compression, the file's size and reads, its removal. */
  invoke: Invoke;
  userId(): Promise<string | null>;
  keepsLocalCopy(): Promise<boolean>;
  linkNoteToEvent(noteId: string, eventId: string): Promise<void>;
  /** Called when the local copy stays on the device. */
  keptLocalCopy(path: string): void;
}

type Shell = Pick<UploadStageDeps, "invoke">;

/** The marks a run has reached, as far as the stages that skip on them need to know. */
type StageMarks = Pick<PendingRecording, "filePath" | "storagePath" | "noteId">;

type CompressedMarks = Pick<PendingRecording, "filePath" | "fileSize" | "durationSec">;

/** What the note is made from: the uploaded object and the entry's times, and its note once made. */
type NoteMarks = Pick<PendingRecording, "noteId" | "durationSec" | "recordedAt" | "createdAt"> & {
  storagePath: string;
};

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
export async function compressStage(marks: StageMarks, deps: Shell): Promise<CompressedMarks | null> {
  if (marks.storagePath || marks.noteId || !isWavPath(marks.filePath)) return null;
  const ogg = await compressRecordingOpus(deps.invoke, marks.filePath);
  return { filePath: ogg.filePath, fileSize: ogg.fileSize, durationSec: ogg.durationSec };
}

/** The size stage: the file's size, refused when it is missing (0); the upload itself holds the limit. */
export async function sizeForUpload(path: string, notFoundText: string, deps: Shell): Promise<number> {
  const size = Number(await deps.invoke(commands.recordingFileSize, { path }).catch(() => 0)) || 0;
  if (size === 0) throw new Error(notFoundText);
  return size;
}

/** The upload stage: the whole file to a new object of the user's; returns the object path (its mark). */
export async function uploadStage(
  path: string,
  size: number,
  userId: string,
  format: AudioFormat,
  onProgress: UploadProgress,
  deps: Shell,
): Promise<string> {
  const objectPath = newObjectPath(userId, format.extension);
  await uploadResumable(deps.invoke, path, size, objectPath, format.mime, onProgress);
  return objectPath;
}

/**
 * The note of an uploaded recording: the one its marks already hold, or a
 * new one of `fileSizeBytes`. Returns the note's id, for the walk to mark at
 * once.
 */
export async function createNoteOnce(marks: NoteMarks, fileSizeBytes: number): Promise<string> {
  if (marks.noteId) return marks.noteId;
  return createNoteFromUpload({
    storagePath: marks.storagePath,
    durationSec: marks.durationSec,
    fileSizeBytes,
    recordedAt: marks.recordedAt ?? marks.createdAt,
  });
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
  deps: Pick<UploadStageDeps, "invoke" | "keepsLocalCopy" | "keptLocalCopy">,
): Promise<void> {
  const keep = await deps.keepsLocalCopy().catch(() => true);
  if (keep) deps.keptLocalCopy(path);
  else void deps.invoke(commands.cleanupRecordingFile, { path }).catch(() => undefined);
}
