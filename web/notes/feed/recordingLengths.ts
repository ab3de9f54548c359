// How long a note's recordings run together: a merged note lasts as long as
// all of its recordings, as its page plays them one after the other.
import type { FeedNote } from "./types";

/** The note's recordings: its list, else its main one. */
export function audioIdsOf(note: Pick<FeedNote, "audio_file_id" | "audio_file_ids">): string[] {
  if (note.audio_file_ids?.length) return note.audio_file_ids;
  return note.audio_file_id ? [note.audio_file_id] : [];
}

/** The sum of the recordings' known lengths in seconds; null while none is known. */
export function recordingsLength(
  note: Pick<FeedNote, "audio_file_id" | "audio_file_ids">,
  lengths: ReadonlyMap<string, number | null>,
): number | null {
  let total: number | null = null;
  for (const id of audioIdsOf(note)) {
    const seconds = lengths.get(id);
    if (typeof seconds === "number") total = (total ?? 0) + seconds;
  }
  return total;
}
