// One upload run at a time per recording (upload card and notes feed
// together): a run claims the recording's key and releases it when it ends.
// Screens that show a recording hear when a run for it starts or ends.
import { recordingKey } from "./upload/recordingKey";

const running = new Set<string>();
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of [...listeners]) listener();
}

/** Claims the recording of this path; false when a run for it is already under way. */
export function claimRecordingRun(path: string): boolean {
  const key = recordingKey(path);
  if (running.has(key)) return false;
  running.add(key);
  changed();
  return true;
}

export function releaseRecordingRun(path: string): void {
  if (running.delete(recordingKey(path))) changed();
}

/** Whether a run of the recording of this path is under way. */
export function recordingRunning(path: string): boolean {
  return running.has(recordingKey(path));
}

/** Calls the listener whenever a run starts or ends; returns the way to stop. */
export function onRecordingRuns(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
