// The records the calendar service reads from the backend and hands out.

export type CalendarProvider = "google" | "outlook";

/** A row of "calendar_connections_safe" (the connection without its tokens). */
export interface CalendarConnection {
  id: string;
  user_id: string;
  provider: CalendarProvider;
  provider_email: string | null;
  last_synced_at: string | null;
  created_at: string;
}

/** A row of "calendar_events" as the backend stores it. */
export interface CalendarEventRow {
  id: string;
  calendar_connection_id: string | null;
  title: string | null;
  start_time: string;
  end_time: string;
  all_day: boolean;
  location: string | null;
  conference_url: string | null;
  attendees: unknown;
  is_cancelled: boolean;
  [column: string]: unknown;
}

/** A calendar event as the rest of the program passes it around. */
export interface CalendarEvent {
  id: string;
  title: string;
  start_time: string;
  end_time: string;
  all_day: boolean;
  location: string | null;
  conference_url: string | null;
  source: CalendarProvider;
  calendarName: string;
  attendees?: unknown;
}

/** What `autoLinkNote` returns about the event it linked. */
export type AutoLinkedEvent = Pick<
  CalendarEvent,
  "id" | "title" | "start_time" | "end_time" | "all_day" | "location" | "conference_url"
>;
