// Where a recording meets the calendar: the upload road links the new note
// to the chosen event (or to the meeting under way), and the overlay shows
// the chosen event on a chip. The calendar feature provides both through
// `RecordingCalendarProvider` (./RecordingCalendarSlot.tsx); until it does,
// a note is linked to no event and the overlay shows no chip.

/** What the upload road asks of the calendar; what it returns is not examined. */
export interface CalendarLinker {
  linkNoteToEvent(noteId: string, eventId: string): Promise<unknown>;
  autoLinkNote(noteId: string, at: Date): Promise<unknown>;
}

let linker: CalendarLinker | null = null;

/** Makes `next` the linker of the upload road; returns the function that withdraws it. */
export function provideCalendarLinker(next: CalendarLinker): () => void {
  linker = next;
  return () => {
    if (linker === next) linker = null;
  };
}

/** Links the note to the chosen event; failures are ignored by the caller. */
export async function linkNoteToEvent(noteId: string, eventId: string): Promise<void> {
  await linker?.linkNoteToEvent(noteId, eventId);
}

/** Links the note to the meeting under way at the given time, if any. */
export async function autoLinkNote(noteId: string, at: Date): Promise<void> {
  await linker?.autoLinkNote(noteId, at);
}
