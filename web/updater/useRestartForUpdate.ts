// "Restart now" never cuts a recording short: while one runs, the restart is
// refused with a toast asking to stop it first.
import { useCallback } from "react";
import { useToast } from "../common/ui/ToastProvider";
import { useUpdater } from "./UpdaterProvider";

/** @internal */
export const STOP_RECORDING_FIRST = "Stop the recording before restarting Nemba.";

export function useRestartForUpdate(recordingActive: boolean): () => void {
  const { relaunch } = useUpdater();
  const toast = useToast();
  return useCallback(() => {
    if (recordingActive) toast.info(STOP_RECORDING_FIRST);
    else void relaunch();
  }, [recordingActive, relaunch, toast]);
}
