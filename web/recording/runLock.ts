// One upload run at a time per recording (upload card and notes feed
// together): a run claims the recording's key and releases it when it ends.
import { recordingKey } from "./upload";

const running = new Set<string>();

/** Claims the recording of this path; false when a run for it is already under way. */
export function claimRecordingRun(path: string): boolean {
  const key = recordingKey(path);
  if (running.has(key)) return false;
  running.add(key);
  return true;
}

export function releaseRecordingRun(path: string): void {
  running.delete(recordingKey(path));
}
