// The start-up clean-up: removes recording files that never reached the
// pending-upload queue, keeping every file a queue entry refers to and every
// device copy kept under the storage mode, and drops queue entries whose file
// is gone.
import { commands, type OrphanedRecording } from "../shell/catalogue";
import { invoke, type Invoke } from "../shell/native";
import { isRecordingEntryPath, pendingRecordings, recordingKey } from "./upload";

/** Recording keys of the device copies kept after their note was made. */
export const KEPT_RECORDINGS_KEY = "nemba_kept_recordings_v1";

function readKept(): string[] {
  try {
    const list: unknown = JSON.parse(localStorage.getItem(KEPT_RECORDINGS_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((key): key is string => typeof key === "string") : [];
  } catch {
    return [];
  }
}

/** Records that this file stays on the device as the user's local copy. */
export function rememberKeptCopy(path: string): void {
  const key = recordingKey(path);
  const kept = readKept();
  if (kept.includes(key)) return;
  try {
    localStorage.setItem(KEPT_RECORDINGS_KEY, JSON.stringify([...kept, key]));
  } catch {
    // Storage is unavailable; nothing else can be recorded either.
  }
}

export type { OrphanedRecording } from "../shell/catalogue";

export interface CleanupDeps {
  call: Invoke;
}

const shellDeps: CleanupDeps = { call: invoke };

/** Which leftover files to delete: those neither queued nor kept as a device copy. */
export function filesToDelete(files: OrphanedRecording[], queuedPaths: string[], keptKeys: string[]): string[] {
  const keep = new Set([...queuedPaths.map(recordingKey), ...keptKeys]);
  return files.map((file) => file.filePath).filter((path) => !keep.has(recordingKey(path)));
}

function isMissingFileError(error: unknown): boolean {
  const text = String(error instanceof Error ? error.message : error);
  return text.includes("os error 2") || text.includes("No such file");
}

export async function cleanupOrphanedRecordings(deps: CleanupDeps = shellDeps): Promise<number> {
  let files = 0;
  try {
    const leftovers = await deps.call(commands.listOrphanedRecordings);
    const queued = pendingRecordings.getAll().map((entry) => entry.filePath);
    for (const path of filesToDelete(leftovers ?? [], queued, readKept())) {
      await deps.call(commands.cleanupRecordingFile, { path });
      files += 1;
    }
  } catch (error) {
    console.error("[orphan-cleanup] cleanup_orphaned_recording_files failed:", error);
  }

  let rows = 0;
  for (const entry of pendingRecordings.getAll()) {
    // An uploaded recording (or its note) no longer needs the local file to finish.
    if (!isRecordingEntryPath(entry.filePath) || entry.storagePath || entry.noteId) continue;
    try {
      await deps.call(commands.recordingFileSize, { path: entry.filePath });
    } catch (error) {
      // Only a file that is really gone drops its entry; other failures keep it.
      if (isMissingFileError(error)) {
        pendingRecordings.remove(entry.id);
        rows += 1;
      }
    }
  }
  if (files > 0 || rows > 0) console.log(`[orphan-cleanup] removed ${files} old recording file(s) and ${rows} pending row(s)`);
  return files + rows;
}
