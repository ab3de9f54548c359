// Texts shared by the context's bar, dialog and chips.
import { formatRelativeTime } from "../../common/text/formats";
import type { RecentNote } from "./types";

export const noteCountText = (count: number) => `${count} ${count === 1 ? "note" : "notes"}`;
export const noteTitle = (note: { title: string | null }) => note.title || "Untitled";

/**
 * The chips' texts: a title that several chips would show carries its note's
 * time as well, and a number when even that repeats.
 */
export function recentNoteLabels(notes: readonly RecentNote[], now = new Date()): string[] {
  const titles = notes.map(noteTitle);
  const count = (list: string[], text: string) => list.filter((other) => other === text).length;
  const timed = notes.map((note, i) => {
    const when = count(titles, titles[i]) > 1 ? formatRelativeTime(note.created_at, now) : "";
    return when ? `${titles[i]} · ${when}` : titles[i];
  });
  return timed.map((text, i) =>
    count(timed.slice(0, i), text) > 0 ? `${text} (${count(timed.slice(0, i), text) + 1})` : text,
  );
}
