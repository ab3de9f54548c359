// Who started which recording. A recording cut off by a crash leaves only a
// file named by the second it started; at the next sign-in this record tells
// whose leftover it is, whoever signs in.
import { pendingRecordings } from "./upload/pendingRecordings";

const STARTS_KEY = "nemba_recording_starts";
/** The latest starts are enough: a leftover is claimed at the next sign-in. */
const KEPT_STARTS = 20;

interface RecordingStart {
  userId: string;
  /** Unix seconds between which the native side named the file. */
  fromSec: number;
  toSec: number;
}

function isStart(value: unknown): value is RecordingStart {
  const start = value as Partial<RecordingStart> | null;
  return typeof start?.userId === "string" && typeof start.fromSec === "number" && typeof start.toSec === "number";
}

function readStarts(): RecordingStart[] {
  try {
    const list: unknown = JSON.parse(localStorage.getItem(STARTS_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter(isStart) : [];
  } catch {
    return [];
  }
}

/** Records that the signed-in user started a recording between these two moments (epoch milliseconds). */
export function rememberRecordingStart(askedMs: number, answeredMs: number): void {
  const userId = pendingRecordings.owner();
  if (!userId) return;
  const start = { userId, fromSec: Math.floor(askedMs / 1000), toSec: Math.ceil(answeredMs / 1000) };
  try {
    localStorage.setItem(STARTS_KEY, JSON.stringify([...readStarts(), start].slice(-KEPT_STARTS)));
  } catch {
    // Without storage a leftover goes to the next user who signs in, as before.
  }
}

/** The user who started the recording whose file is named by this second, if a start was recorded. */
function recordingStarter(startedSec: number): string | undefined {
  // The file is named by the native side's clock: a second either side.
  return readStarts().find((start) => start.fromSec - 1 <= startedSec && startedSec <= start.toSec + 1)?.userId;
}

/** The Unix second a recording file's name carries: the moment its recording started. */
export function fileNamedSecond(filePath: string): number | undefined {
  const seconds = Number(/nemba_recording_(\d+)\.[^./\\]+$/.exec(filePath)?.[1]);
  return seconds > 0 ? seconds : undefined;
}

/** The user who started the recording kept in this file, if its start was recorded. */
export function recordingFileStarter(filePath: string): string | undefined {
  const second = fileNamedSecond(filePath);
  return second === undefined ? undefined : recordingStarter(second);
}
