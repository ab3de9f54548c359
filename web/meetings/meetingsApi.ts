// The web UI's one module for calendars. The backend talks to the providers
// and fills the connection and event tables; this module reads them, asks the
// calendar functions to connect, disconnect and sync, and writes the links
// from notes to events. Read methods return an empty list or null on failure;
// the others return `{ data, error }`, the error carrying the backend's
// message, and never throw for a backend failure.
import { DONE, failedWith, type Result, succeeded, written } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";
import { buildGoogleAuthUrl, buildOutlookAuthUrl } from "./calendarAuthUrls";
import { linkedEventFields, providersById, toCalendarEvent, toCalendarEvents } from "./calendarEvents";
import type { AutoLinkedEvent, CalendarConnection, CalendarEvent, CalendarEventRow } from "./calendarTypes";
import { autoLinkWindow, pageRange, type TimeWindow, upcomingWindow } from "./calendarWindows";

export type EventDirection = "past" | "upcoming";

export const meetingKeys = {
  all: ["meetings"] as const,
  connections: () => [...meetingKeys.all, "calendar-connections"] as const,
  linkedEvent: (noteId: string) => [...meetingKeys.all, "linked-event", noteId] as const,
  events: (direction: EventDirection, anchor: string) => [...meetingKeys.all, "events", direction, anchor] as const,
};

export interface SyncOptions {
  connectionId?: string;
  force?: boolean;
}

const UPCOMING_LIMIT = 30;

const client = () => getBackendClient();
const events = () => client().from("calendar_events");

async function signedInUser(): Promise<string | null> {
  const { data } = await client().auth.getUser();
  return data?.user?.id ?? null;
}

async function callFunction(
  name: "calendar-auth" | "calendar-sync",
  body: Record<string, unknown>,
): Promise<Result<Record<string, unknown> | null>> {
  const { data, error } = await client().functions.invoke<Record<string, unknown>>(name, { body });
  return error ? failedWith(error) : succeeded(data);
}

/** Returns the new connection (or null when the function named none). */
async function connectWithCode(body: Record<string, unknown>): Promise<Result<unknown>> {
  const { data, error } = await callFunction("calendar-auth", { action: "connect", ...body });
  return error ? failedWith(error) : succeeded(data?.connection ?? null);
}

/** Events not cancelled that start inside the window (both ends included), oldest first. */
function eventsStartingWithin(window: TimeWindow, limit: number) {
  return events()
    .select("*")
    .eq("is_cancelled", false)
    .gte("start_time", window.from)
    .lte("start_time", window.to)
    .order("start_time", { ascending: true })
    .limit(limit);
}

async function providerMap(): Promise<Map<string, string>> {
  return providersById(await calendarService.getConnections());
}

export const calendarService = {
  /** The signed-in user's connections, newest first. */
  async getConnections(): Promise<CalendarConnection[]> {
    const userId = await signedInUser();
    if (!userId) return [];
    const { data, error } = await client()
      .from("calendar_connections_safe")
      .select("*")
      .eq("user_id", userId)
      .order("created_at", { ascending: false });
    if (error) return [];
    return (data ?? []) as CalendarConnection[];
  },

  buildGoogleAuthUrl,
  buildOutlookAuthUrl,

  connectGoogleWithCode(code: string, redirectUri: string): Promise<Result<unknown>> {
    return connectWithCode({ code, redirectUri });
  },

  connectOutlookWithCode(code: string, redirectUri: string): Promise<Result<unknown>> {
    return connectWithCode({ provider: "outlook", code, redirectUri });
  },

  async disconnect(connectionId: string): Promise<Result<null>> {
    const { error } = await callFunction("calendar-auth", { action: "disconnect", connectionId });
    return error ? failedWith(error) : DONE;
  },

  async syncNow(options: SyncOptions = {}): Promise<Result<null>> {
    const body: Record<string, unknown> = {};
    if (options.connectionId) body.connectionId = options.connectionId;
    if (options.force) body.force = true;
    const { error } = await callFunction("calendar-sync", body);
    return error ? failedWith(error) : DONE;
  },

  async getEventById(eventId: string): Promise<CalendarEvent | null> {
    if (!eventId) return null;
    const { data, error } = await events().select("*").eq("id", eventId).maybeSingle();
    if (error || !data) return null;
    const row = data as CalendarEventRow;
    let provider: unknown = "google";
    if (row.calendar_connection_id) {
      const connection = await client()
        .from("calendar_connections_safe")
        .select("provider")
        .eq("id", row.calendar_connection_id)
        .maybeSingle();
      const stored = (connection.data as { provider?: unknown } | null)?.provider;
      if (typeof stored === "string") provider = stored;
    }
    return toCalendarEvent(row, provider);
  },

  /** One page of events before or at the anchor (newest first) or after it (oldest first). */
  async listEvents(
    direction: EventDirection,
    anchor: string,
    pageSize: number,
    offset: number,
  ): Promise<CalendarEvent[]> {
    const providers = await providerMap();
    const { first, last } = pageRange(offset, pageSize);
    const query = events().select("*").eq("is_cancelled", false);
    const ordered =
      direction === "past"
        ? query.lte("start_time", anchor).order("start_time", { ascending: false })
        : query.gt("start_time", anchor).order("start_time", { ascending: true });
    const { data, error } = await ordered.range(first, last);
    if (error) return [];
    return toCalendarEvents((data ?? []) as CalendarEventRow[], providers);
  },

  async getUpcomingEvents(hoursAhead = 24, hoursBack = 0): Promise<CalendarEvent[]> {
    const providers = await providerMap();
    const { data, error } = await eventsStartingWithin(
      upcomingWindow(Date.now(), hoursAhead, hoursBack),
      UPCOMING_LIMIT,
    );
    if (error) return [];
    return toCalendarEvents((data ?? []) as CalendarEventRow[], providers);
  },

  /** Linking a note to the same event twice is harmless. */
  async linkNoteToEvent(noteId: string, eventId: string): Promise<Result<null>> {
    const userId = await signedInUser();
    if (!userId) return failedWith(new Error("Not authenticated"));
    const { error } = await client()
      .from("note_calendar_events")
      .upsert(
        { note_id: noteId, calendar_event_id: eventId, user_id: userId },
        { onConflict: "note_id,calendar_event_id" },
      );
    return written(error);
  },

  async unlinkNoteFromEvent(noteId: string, eventId: string): Promise<Result<null>> {
    const { error } = await client()
      .from("note_calendar_events")
      .delete()
      .eq("note_id", noteId)
      .eq("calendar_event_id", eventId);
    return written(error);
  },

  /** The note's events as stored (no default title, no source); links whose event is gone are left out. */
  async getLinkedEvents(noteId: string): Promise<CalendarEventRow[]> {
    const { data, error } = await client()
      .from("note_calendar_events")
      .select("calendar_event_id, calendar_events(*)")
      .eq("note_id", noteId);
    if (error) return [];
    return ((data ?? []) as unknown as { calendar_events: CalendarEventRow | null }[])
      .map((link) => link.calendar_events)
      .filter((event): event is CalendarEventRow => event !== null && event !== undefined);
  },

  /** Links the note to the earliest event starting from 15 minutes before the moment to 2 hours after it. */
  async autoLinkNote(noteId: string, moment: Date): Promise<AutoLinkedEvent | null> {
    const { data, error } = await eventsStartingWithin(autoLinkWindow(moment.getTime()), 1);
    const row = (data as CalendarEventRow[] | null)?.[0];
    if (error || !row) return null;
    await calendarService.linkNoteToEvent(noteId, row.id);
    return linkedEventFields(row);
  },
};
