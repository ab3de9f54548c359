// The start-up clean-up of recording files that never reached the
// pending-upload queue (the program ended during a recording, by a crash or a
// power cut): a leftover that holds audio is queued for upload, one that holds
// nothing is removed. Files a queue entry refers to and device copies kept
// under the storage mode are left alone. Queue entries whose file is gone are
// dropped.
import { commands, type OrphanedRecording } from "../shell/catalogue";
import { type Invoke, invoke } from "../shell/native";
import { fileNamedSecond, recordingFileStarter } from "./recordingStarts";
import { pendingRecordings } from "./upload/pendingRecordings";
import { isRecordingEntryPath, recordingKey } from "./upload/recordingKey";

/** Recording keys of the device copies kept after their note was made. */
const KEPT_RECORDINGS_KEY = "nemba_kept_recordings_v1";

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

export interface CleanupDeps {
  call: Invoke;
}

const shellDeps: CleanupDeps = { call: invoke };

interface Leftovers {
  /** Leftovers that hold audio: they become pending uploads. */
  recover: OrphanedRecording[];
  /** Paths of leftovers that hold nothing. */
  remove: string[];
}

/**
 * What becomes of the leftover files that are neither queued nor kept as a device copy.
 * @internal
 */
export function sortLeftovers(files: OrphanedRecording[], queuedPaths: string[], keptKeys: string[]): Leftovers {
  const known = new Set([...queuedPaths.map(recordingKey), ...keptKeys]);
  const left = files.filter((file) => !known.has(recordingKey(file.filePath)));
  return {
    recover: left.filter((file) => file.durationSec > 0),
    remove: left.filter((file) => !(file.durationSec > 0)).map((file) => file.filePath),
  };
}

/**
 * When a leftover recording started: its name carries the Unix time of its start.
 * @internal
 */
export function leftoverStartedAt(file: OrphanedRecording): string | undefined {
  const seconds = fileNamedSecond(file.filePath);
  if (seconds) return new Date(seconds * 1000).toISOString();
  if (file.modifiedMs > 0) return new Date(file.modifiedMs - Math.round(file.durationSec * 1000)).toISOString();
  return undefined;
}

function isMissingFileError(error: unknown): boolean {
  const text = String(error instanceof Error ? error.message : error);
  return text.includes("os error 2") || text.includes("No such file");
}

export async function cleanupOrphanedRecordings(deps: CleanupDeps = shellDeps): Promise<number> {
  let files = 0;
  try {
    const listed = await deps.call(commands.listOrphanedRecordings);
    // Another user's queued recording is no leftover either: it waits for its owner.
    const { recover, remove } = sortLeftovers(listed ?? [], pendingRecordings.queuedPaths(), readKept());
    for (const file of recover) {
      const { filePath, fileSize, durationSec, sampleRate } = file;
      // Whose it is when its start was recorded; the signed-in user's otherwise.
      const userId = recordingFileStarter(filePath);
      pendingRecordings.add({
        filePath,
        fileSize,
        durationSec,
        sampleRate,
        recordedAt: leftoverStartedAt(file),
        userId,
      });
    }
    if (recover.length > 0)
      console.log(`[orphan-cleanup] kept ${recover.length} recording(s) left behind as pending upload(s)`);
    for (const path of remove) {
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
  if (files > 0 || rows > 0)
    console.log(`[orphan-cleanup] removed ${files} old recording file(s) and ${rows} pending row(s)`);
  return files + rows;
}
