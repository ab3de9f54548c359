// Where the calendar joins the notes feed: its upcoming meetings, whether a
// calendar is connected, and the sync of the header's button. Until a
// calendar is provided the feed has no events and no connection, so it shows
// the "Connect your calendar" card, and its button only refreshes.
import { createContext, type ReactNode, useContext } from "react";
import type { RecordingCalendarEvent } from "../../recording";

export interface FeedCalendarEvent extends RecordingCalendarEvent {
  title?: string;
  start_time: string;
  end_time: string;
  all_day?: boolean;
  conference_url?: string | null;
  calendarName?: string | null;
}

export interface FeedCalendar {
  getUpcomingEvents(hoursAhead: number, hoursBack: number): Promise<FeedCalendarEvent[]>;
  getConnections(): Promise<readonly unknown[]>;
  syncNow(options: { force: boolean }): Promise<unknown>;
  /** Tells the calendar poller to poll at once. */
  notifyCalendarsResynced(): void;
}

const FeedCalendarSlot = createContext<FeedCalendar | null>(null);

export function FeedCalendarProvider({ calendar, children }: { calendar: FeedCalendar; children: ReactNode }) {
  return <FeedCalendarSlot.Provider value={calendar}>{children}</FeedCalendarSlot.Provider>;
}

export function useFeedCalendar(): FeedCalendar | null {
  return useContext(FeedCalendarSlot);
}
