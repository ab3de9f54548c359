// The two guards that keep retries from doubling work: one run at a time per
// recording (an upload card and a notes-feed retry alike), and one note per
// queued recording.
import { createNoteFromUpload } from "./createNoteFromUpload";
import { pendingRecordings } from "./pendingRecordings";
import { recordingKey } from "./recordingKey";
import type { CreateNoteFromUploadRequest } from "./types";

const runningKeys = new Set<string>();

/**
 * Claims the recording at `path` (by recording key) for one run. Answers the
 * release to call when the run ends, or null while another run holds it.
 */
export function beginUploadRun(path: string): (() => void) | null {
  const key = recordingKey(path);
  if (runningKeys.has(key)) return null;
  runningKeys.add(key);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    runningKeys.delete(key);
  };
}

/** Whether a run holds the recording at `path` right now. */
export function isUploadRunning(path: string): boolean {
  return runningKeys.has(recordingKey(path));
}

/**
 * The note of a recording: the one its queue entry already holds, or a new
 * one whose id is written into the entry before anything else can run.
 */
export async function createNoteOnce(request: CreateNoteFromUploadRequest, pendingId?: string): Promise<string> {
  const held = pendingId ? pendingRecordings.find(pendingId)?.noteId : undefined;
  if (held) return held;
  const noteId = await createNoteFromUpload(request);
  if (pendingId) pendingRecordings.update(pendingId, { noteId });
  return noteId;
}
