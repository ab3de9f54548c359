// Turning stored event rows into `CalendarEvent` records.
import type {
  AutoLinkedEvent,
  CalendarConnection,
  CalendarEvent,
  CalendarEventRow,
  CalendarProvider,
} from "./calendarTypes";

const UNTITLED_EVENT = "Untitled Event";

function eventTitle(title: string | null | undefined): string {
  return title ? title : UNTITLED_EVENT;
}

/** "outlook" only for an Outlook connection; anything else (even no connection) counts as Google. */
function eventSource(provider: unknown): CalendarProvider {
  return provider === "outlook" ? "outlook" : "google";
}

function calendarNameOf(source: CalendarProvider): string {
  return source === "outlook" ? "Outlook Calendar" : "Google Calendar";
}

/** Each connection's provider by its id. */
export function providersById(
  connections: readonly Pick<CalendarConnection, "id" | "provider">[],
): Map<string, string> {
  return new Map(connections.map((connection) => [connection.id, connection.provider]));
}

export function toCalendarEvent(row: CalendarEventRow, provider: unknown): CalendarEvent {
  const source = eventSource(provider);
  const event: CalendarEvent = {
    ...linkedEventFields(row),
    source,
    calendarName: calendarNameOf(source),
  };
  if (row.attendees !== null && row.attendees !== undefined) event.attendees = row.attendees;
  return event;
}

export function toCalendarEvents(
  rows: readonly CalendarEventRow[],
  providers: ReadonlyMap<string, string>,
): CalendarEvent[] {
  return rows.map((row) =>
    toCalendarEvent(row, row.calendar_connection_id ? providers.get(row.calendar_connection_id) : undefined),
  );
}

export function linkedEventFields(row: CalendarEventRow): AutoLinkedEvent {
  return {
    id: row.id,
    title: eventTitle(row.title),
    start_time: row.start_time,
    end_time: row.end_time,
    all_day: row.all_day,
    location: row.location,
    conference_url: row.conference_url,
  };
}
