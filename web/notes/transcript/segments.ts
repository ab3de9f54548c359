// Where the audio of a note is, and where a time of the whole note falls
// among a merged note's recordings.

/** The object that holds a device recording's raw packets: the path with the extension "asr". */
export function deviceAudioPath(storagePath: string): string {
  const dot = storagePath.lastIndexOf(".");
  if (dot <= storagePath.lastIndexOf("/")) return `${storagePath}.asr`;
  if (storagePath.slice(dot + 1).toLowerCase() === "asr") return storagePath;
  return `${storagePath.slice(0, dot)}.asr`;
}

export interface AudioSegment {
  id: string;
  label: string;
  url: string;
  durationSec: number | null;
}

/** The recording that holds time t of the whole note, and t within it. */
export function jumpTarget(
  segments: readonly Pick<AudioSegment, "durationSec">[],
  t: number,
): { index: number; local: number } {
  let offset = 0;
  let index = 0;
  let indexOffset = 0;
  segments.forEach((segment, i) => {
    if (offset <= t) {
      index = i;
      indexOffset = offset;
    }
    offset += segment.durationSec ?? 0;
  });
  return { index, local: Math.max(0, t - indexOffset) };
}
