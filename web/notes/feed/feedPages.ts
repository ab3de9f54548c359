// The feed's loaded pages as the server state's cache keeps them: each page
// the notes it brought, as edited since, and where the next page starts,
// after the last row it was read with, wherever edits have moved or taken
// rows out meanwhile.
import { cursorAt, type FeedCursor, PAGE_SIZE } from "./feedApi";
import type { FeedNote } from "./types";

export interface FeedPage {
  notes: FeedNote[];
  /** Null on a page that was not full: the view has no more. */
  next: FeedCursor | null;
}

export function readPage(notes: FeedNote[]): FeedPage {
  return { notes, next: notes.length === PAGE_SIZE ? cursorAt(notes[notes.length - 1]) : null };
}

/** The pages as one list; a note that moved between pages while they were read is listed once, where first read. */
export function listed(pages: readonly FeedPage[]): FeedNote[] {
  const seen = new Set<string>();
  return pages.flatMap((page) => page.notes).filter((note) => !seen.has(note.id) && seen.add(note.id));
}

/**
 * The pages after an edit of their list: each note stays on the page it was
 * on, and one the edit brought goes onto the page of the note before it (the
 * first page when it leads). The pages keep where they end, so an edit moves
 * no row into the next page nor out of it.
 */
export function editPages(pages: readonly FeedPage[], change: (notes: FeedNote[]) => FeedNote[]): FeedPage[] {
  const before = listed(pages);
  const after = change(before);
  if (after === before) return pages as FeedPage[];
  const pageOf = new Map<string, number>();
  pages.forEach((page, index) => {
    for (const note of page.notes) if (!pageOf.has(note.id)) pageOf.set(note.id, index);
  });
  const notes = pages.map((): FeedNote[] => []);
  let at = 0;
  for (const note of after) {
    at = pageOf.get(note.id) ?? at;
    notes[at].push(note);
  }
  return pages.map((page, index) => ({ ...page, notes: notes[index] }));
}
