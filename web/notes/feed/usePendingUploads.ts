// The recordings that still wait on this computer, and their retry from the
// feed. One row shows as busy at a time: the latest retry started.
import { useCallback, useState } from "react";
import { retryPendingRecording, type PendingRetryOutcome } from "../../recording";
import { pendingRecordings, type PendingRecording } from "../../recording/upload";
import { commands } from "../../shell/catalogue";
import { invoke } from "../../shell/native";

export interface BusyUpload {
  id: string;
  fraction: number;
}

export function usePendingUploads() {
  const [entries, setEntries] = useState<PendingRecording[]>(() => pendingRecordings.getAll());
  const [busy, setBusy] = useState<BusyUpload | null>(null);
  const refresh = useCallback(() => setEntries(pendingRecordings.getAll()), []);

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

  return { entries, busy, refresh, retry, discard, reveal };
}
