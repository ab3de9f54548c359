// Names of recordings: the key that ties a WAV file to the Ogg file made from
// it, and the object path a new upload gets in bucket "audio".

const RECORDING_PREFIX = "nemba_recording_";

function fileStem(path: string): string {
  const name = path.split(/[/\\]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The recording file's stem for our own recording files, otherwise the whole path. */
export function recordingKey(path: string): string {
  const stem = fileStem(path);
  return stem.startsWith(RECORDING_PREFIX) ? stem : path;
}

/** A path that names one of our recording files: stem with the recording prefix, ".ogg" or ".wav" in any case. */
export function isRecordingEntryPath(path: string): boolean {
  return recordingKey(path).startsWith(RECORDING_PREFIX) && /\.(ogg|wav)$/i.test(path);
}

/** "{user id}/{random UUID}/recording.{extension}". */
export function newObjectPath(userId: string, extension: string): string {
  return [userId, crypto.randomUUID(), `recording.${extension}`].join("/");
}
