// The calendar in the places other features leave for it: the feed's
// upcoming strip and sync button, the note page's linked-event row, and the
// recording's event chip and note linking. One provider around the signed-in
// layout fills them all.
import type { ReactNode } from "react";
import { lazyComponent } from "../../common/ui/lazyComponent";
import { type FeedCalendar, FeedCalendarProvider, type NotePageSlots, NotePageSlotsProvider } from "../../notes";
import { type RecordingCalendar, RecordingCalendarProvider, type RecordingEventChipProps } from "../../recording";
import { notifyCalendarsResynced } from "../calendarsResynced";
import type { CalendarEvent } from "../calendarTypes";
import { calendarService } from "../meetingsApi";
import { joinableUrl } from "./eventLabel";

// Their code comes when a note page or a recording first shows them.
const LinkedEventChip = lazyComponent(() => import("./LinkedEventChip").then((m) => m.LinkedEventChip));
const LinkedEventRow = lazyComponent(() => import("./LinkedEventRow").then((m) => m.LinkedEventRow));

/** An event as a plain record (the other features' event types are open records). */
type OfferedEvent = Pick<CalendarEvent, keyof CalendarEvent>;

/** Events as the feed and the recording may show them: a join address only when it is a web address. */
const offered = (event: CalendarEvent): OfferedEvent => ({
  ...event,
  conference_url: joinableUrl(event.conference_url),
});

/** The event a calendar toast's "Start note-taking" names, as the recording takes it. */
export async function offeredEventById(eventId: string): Promise<OfferedEvent | null> {
  const event = await calendarService.getEventById(eventId);
  return event ? offered(event) : null;
}

const feedCalendar: FeedCalendar = {
  getUpcomingEvents: async (hoursAhead, hoursBack) =>
    (await calendarService.getUpcomingEvents(hoursAhead, hoursBack)).map(offered),
  getConnections: () => calendarService.getConnections(),
  syncNow: (options) => calendarService.syncNow(options),
  notifyCalendarsResynced,
};

const noteSlots: NotePageSlots = { LinkedEventRow };

function RecordingEventChip({ event, onSelect, onClear }: RecordingEventChipProps) {
  return <LinkedEventChip compact event={event} onSelect={(chosen) => onSelect(offered(chosen))} onClear={onClear} />;
}

const recordingCalendar: RecordingCalendar = {
  linker: {
    linkNoteToEvent: (noteId, eventId) => calendarService.linkNoteToEvent(noteId, eventId),
    autoLinkNote: (noteId, at) => calendarService.autoLinkNote(noteId, at),
  },
  EventChip: RecordingEventChip,
};

export function CalendarPlacesProvider({ children }: { children: ReactNode }) {
  return (
    <FeedCalendarProvider calendar={feedCalendar}>
      <NotePageSlotsProvider slots={noteSlots}>
        <RecordingCalendarProvider calendar={recordingCalendar}>{children}</RecordingCalendarProvider>
      </NotePageSlotsProvider>
    </FeedCalendarProvider>
  );
}
