// Where a recording's note meets the calendar. The calendar service arrives
// later; until then a note is linked to no event and these do nothing.

/** Links the note to the chosen event; failures are ignored by the caller. */
export async function linkNoteToEvent(_noteId: string, _eventId: string): Promise<void> {}

/** Links the note to the meeting under way at the given time, if any. */
export async function autoLinkNote(_noteId: string, _at: Date): Promise<void> {}
