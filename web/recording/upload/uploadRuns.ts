// One note per queued recording: a retry whose queue entry already holds a
// note id never asks for another one. (One run at a time per recording is
// the controller's run lock, web/recording/runLock.ts.)
import { createNoteFromUpload } from "./createNoteFromUpload";
import { pendingRecordings } from "./pendingRecordings";
import type { CreateNoteFromUploadRequest } from "./types";

/**
 * The note of a recording: the one its queue entry already holds, or a new
 * one whose id is written into the entry as soon as the backend answers.
 */
export async function createNoteOnce(request: CreateNoteFromUploadRequest, pendingId?: string): Promise<string> {
  const held = pendingId ? pendingRecordings.find(pendingId)?.noteId : undefined;
  if (held) return held;
  const noteId = await createNoteFromUpload(request);
  if (pendingId) pendingRecordings.update(pendingId, { noteId });
  return noteId;
}
