// The recordings that still wait on this computer, and their retry from the
// feed. A recording is uploading while a run of it is under way, the feed's
// own retry or the upload card's; the feed's latest retry shows its progress.
import { useCallback, useEffect, useReducer, useState, useSyncExternalStore } from "react";
import {
  onRecordingRuns,
  type PendingRecording,
  type PendingRetryOutcome,
  pendingRecordings,
  recordingRunning,
  retryPendingRecording,
} from "../../recording";
import { commands } from "../../shell/catalogue";
import { invoke } from "../../shell/native";

export interface BusyUpload {
  id: string;
  fraction: number;
}

// One reading of the queue per change, the stable snapshot that useSyncExternalStore needs.
let cached: { at: number; entries: PendingRecording[] } | null = null;
function queueSnapshot(): PendingRecording[] {
  const at = pendingRecordings.changeCount();
  if (!cached || cached.at !== at) cached = { at, entries: pendingRecordings.getAll() };
  return cached.entries;
}

export function usePendingUploads() {
  // The queue changes under the feed: the start-up clean-up queues recordings
  // left behind after the feed first drew.
  const entries = useSyncExternalStore(pendingRecordings.subscribe, queueSnapshot);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [busy, setBusy] = useState<BusyUpload | null>(null);
  useEffect(() => onRecordingRuns(redraw), []);
  const uploading = useCallback(
    (entry: PendingRecording) => busy?.id === entry.id || recordingRunning(entry.filePath),
    [busy],
  );
  // Rereads the stored queue, which another window may have changed.
  const refresh = useCallback(() => {
    cached = null;
    redraw();
  }, []);

  const retry = useCallback(
    async (entry: PendingRecording): Promise<PendingRetryOutcome> => {
      setBusy({ id: entry.id, fraction: 0 });
      const onProgress = (fraction: number) => setBusy((b) => (b?.id === entry.id ? { id: entry.id, fraction } : b));
      try {
        return await retryPendingRecording(entry.id, onProgress);
      } finally {
        setBusy((b) => (b?.id === entry.id ? null : b));
        refresh();
      }
    },
    [refresh],
  );

  const discard = useCallback(
    async (entry: PendingRecording) => {
      await invoke(commands.cleanupRecordingFile, { path: entry.filePath }).catch(() => undefined);
      pendingRecordings.remove(entry.id);
      refresh();
    },
    [refresh],
  );

  const reveal = useCallback(async (entry: PendingRecording) => {
    try {
      const found = await invoke(commands.revealInFinder, { path: entry.filePath });
      if (found === false) console.warn(`[pending] file not found on disk: ${entry.filePath}`);
    } catch (error) {
      console.error("[pending] reveal_in_finder failed:", error);
    }
  }, []);

  return { entries, busy, uploading, refresh, retry, discard, reveal };
}
