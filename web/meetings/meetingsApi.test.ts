import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeClient, makeFakeBackend } from "../testing/fakeBackend";

const backend = vi.hoisted(() => ({ current: null as unknown as ReturnType<typeof makeFakeBackend> }));
vi.mock("../shell/backendClient", () => ({ getBackendClient: () => fakeClient(backend.current) }));

import { calendarService } from "./meetingsApi";

backend.current = makeFakeBackend();
const fake = backend.current;

const connections = [
  {
    id: "c-out",
    user_id: "u1",
    provider: "outlook",
    provider_email: "a@example.org",
    last_synced_at: null,
    created_at: "2026-12-01T00:00:00.000Z",
  },
  {
    id: "c-goo",
    user_id: "u1",
    provider: "google",
    provider_email: null,
    last_synced_at: null,
    created_at: "2026-12-02T00:00:00.000Z",
  },
  {
    id: "c-other",
    user_id: "u2",
    provider: "outlook",
    provider_email: null,
    last_synced_at: null,
    created_at: "2026-12-03T00:00:00.000Z",
  },
];

const event = (id: string, start: string, more: Record<string, unknown> = {}) => ({
  id,
  calendar_connection_id: "c-goo",
  title: `Event ${id}`,
  start_time: start,
  end_time: start,
  all_day: false,
  location: null,
  conference_url: null,
  attendees: null,
  is_cancelled: false,
  ...more,
});

const ids = (events: readonly { id: string }[]) => events.map((e) => e.id);
/** The message of the failure a write answers, or null when it succeeded. */
const failureOf = async (answer: Promise<{ error: Error | null }>) => (await answer).error?.message ?? null;

beforeEach(() => {
  fake.reset();
  fake.tables.calendar_connections_safe = connections;
});
afterEach(() => vi.useRealTimers());

describe("connections", () => {
  it("lists the user's own, newest first, and nothing when signed out or failing", async () => {
    expect(ids(await calendarService.getConnections())).toEqual(["c-goo", "c-out"]);
    fake.failing.add("calendar_connections_safe");
    expect(await calendarService.getConnections()).toEqual([]);
    fake.userId = null;
    fake.queries = [];
    expect(await calendarService.getConnections()).toEqual([]);
    expect(fake.queries).toEqual([]);
  });
});

describe("event records", () => {
  it.each([
    [
      "Outlook connection",
      { calendar_connection_id: "c-out" },
      { source: "outlook", calendarName: "Outlook Calendar" },
    ],
    ["Google connection", { calendar_connection_id: "c-goo" }, { source: "google", calendarName: "Google Calendar" }],
    ["removed connection", { calendar_connection_id: "c-gone" }, { source: "google", calendarName: "Google Calendar" }],
    ["no connection", { calendar_connection_id: null }, { source: "google", calendarName: "Google Calendar" }],
    ["empty title", { title: "" }, { title: "Untitled Event" }],
    ["no title", { title: null }, { title: "Untitled Event" }],
    ["attendees", { attendees: [{ email: "b@example.org" }] }, { attendees: [{ email: "b@example.org" }] }],
  ])("%s", async (_, columns, expected) => {
    fake.tables.calendar_events = [event("e1", "2026-12-16T10:00:00.000Z", columns)];
    const listed = await calendarService.listEvents("upcoming", "2026-12-16T00:00:00.000Z", 30, 0);
    expect(listed).toEqual([expect.objectContaining(expected)]);
  });

  it("leaves attendees out when none are stored, and keeps the stored fields", async () => {
    fake.tables.calendar_events = [
      event("e1", "2026-12-16T10:00:00.000Z", { location: "Room 4", conference_url: "https://meet.example.org/x" }),
    ];
    const [listed] = await calendarService.listEvents("upcoming", "2026-12-16T00:00:00.000Z", 30, 0);
    expect(listed).toEqual({
      id: "e1",
      title: "Event e1",
      start_time: "2026-12-16T10:00:00.000Z",
      end_time: "2026-12-16T10:00:00.000Z",
      all_day: false,
      location: "Room 4",
      conference_url: "https://meet.example.org/x",
      source: "google",
      calendarName: "Google Calendar",
    });
  });

  it("reads one event with its connection's provider; none, an empty id or a failure give null", async () => {
    fake.tables.calendar_events = [event("e1", "2026-12-16T10:00:00.000Z", { calendar_connection_id: "c-out" })];
    expect(await calendarService.getEventById("e1")).toMatchObject({
      id: "e1",
      source: "outlook",
      calendarName: "Outlook Calendar",
    });
    expect(fake.callsOf("calendar_connections_safe")).toEqual([
      [["select", "provider"], ["eq", "id", "c-out"], ["maybeSingle"]],
    ]);
    expect(await calendarService.getEventById("nope")).toBeNull();
    fake.queries = [];
    expect(await calendarService.getEventById("")).toBeNull();
    expect(fake.queries).toEqual([]);
    fake.failing.add("calendar_events");
    expect(await calendarService.getEventById("e1")).toBeNull();
  });
});

describe("event windows", () => {
  const anchor = "2026-12-16T10:00:00.000Z";
  const pageRows = Array.from({ length: 70 }, (_, i) =>
    event(`p${i}`, new Date(Date.parse(anchor) - i * 60_000).toISOString()),
  );

  it.each([
    ["past", 30, 0, ["at", "before"]],
    ["upcoming", 30, 0, ["after"]],
  ] as const)("%s from the anchor", async (direction, size, offset, expected) => {
    fake.tables.calendar_events = [
      event("before", "2026-12-16T09:59:59.999Z"),
      event("at", anchor),
      event("after", "2026-12-16T10:00:00.001Z"),
      event("cancelled", anchor, { is_cancelled: true }),
    ];
    expect(ids(await calendarService.listEvents(direction, anchor, size, offset))).toEqual(expected);
  });

  it("pages by inclusive ranges: offset 30 asks for rows 30 to 59", async () => {
    fake.tables.calendar_events = pageRows;
    const second = await calendarService.listEvents("past", anchor, 30, 30);
    expect(ids(second)).toEqual(pageRows.slice(30, 60).map((row) => row.id));
    expect(fake.callsOf("calendar_events")[0]).toContainEqual(["range", 30, 59]);
  });

  it("answers nothing when the events query fails", async () => {
    fake.failing.add("calendar_events");
    expect(await calendarService.listEvents("past", anchor, 30, 0)).toEqual([]);
    expect(await calendarService.getUpcomingEvents()).toEqual([]);
  });

  it.each([
    ["no arguments", [], "2026-12-16T10:00:00.000Z", "2026-12-17T10:00:00.000Z"],
    ["24 ahead, 1 back", [24, 1], "2026-12-16T09:00:00.000Z", "2026-12-17T10:00:00.000Z"],
  ] as const)("upcoming events with %s cover their window, ends included", async (_, args, from, to) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(anchor));
    fake.tables.calendar_events = [
      event("hour-ago", "2026-12-16T09:00:00.000Z"),
      event("earlier", "2026-12-16T08:59:59.999Z"),
      event("now", anchor),
      event("day-ahead", "2026-12-17T10:00:00.000Z"),
      event("too-late", "2026-12-17T10:00:00.001Z"),
    ];
    const listed = await calendarService.getUpcomingEvents(...args);
    expect(ids(listed)).toEqual(args.length ? ["hour-ago", "now", "day-ahead"] : ["now", "day-ahead"]);
    expect(fake.callsOf("calendar_events")[0]).toEqual([
      ["select", "*"],
      ["eq", "is_cancelled", false],
      ["gte", "start_time", from],
      ["lte", "start_time", to],
      ["order", "start_time", { ascending: true }],
      ["limit", 30],
    ]);
  });
});

describe("note links", () => {
  it("upserts one link per pair for the signed-in user, and refuses without one", async () => {
    expect(await calendarService.linkNoteToEvent("n1", "e1")).toEqual({ data: null, error: null });
    expect(fake.callsOf("note_calendar_events")).toEqual([
      [
        [
          "upsert",
          { note_id: "n1", calendar_event_id: "e1", user_id: "u1" },
          { onConflict: "note_id,calendar_event_id" },
        ],
      ],
    ]);
    fake.userId = null;
    fake.queries = [];
    expect(await failureOf(calendarService.linkNoteToEvent("n1", "e1"))).toBe("Not authenticated");
    expect(fake.queries).toEqual([]);
  });

  it("unlinks the one pair and passes the backend's error on", async () => {
    expect(await calendarService.unlinkNoteFromEvent("n1", "e1")).toEqual({ data: null, error: null });
    expect(fake.callsOf("note_calendar_events")).toEqual([
      [["delete"], ["eq", "note_id", "n1"], ["eq", "calendar_event_id", "e1"]],
    ]);
    fake.failing.add("note_calendar_events");
    expect(await failureOf(calendarService.unlinkNoteFromEvent("n1", "e1"))).toBe("note_calendar_events is down");
    expect(await failureOf(calendarService.linkNoteToEvent("n1", "e1"))).toBe("note_calendar_events is down");
  });

  it("lists a note's events as stored, without links whose event is gone", async () => {
    const stored = event("e1", "2026-12-16T10:00:00.000Z", { title: "" });
    fake.tables.note_calendar_events = [
      { note_id: "n1", calendar_event_id: "e1", calendar_events: stored },
      { note_id: "n1", calendar_event_id: "e2", calendar_events: null },
      { note_id: "n2", calendar_event_id: "e3", calendar_events: event("e3", "2026-12-16T10:00:00.000Z") },
    ];
    expect(await calendarService.getLinkedEvents("n1")).toEqual([stored]);
    expect(fake.callsOf("note_calendar_events")[0][0]).toEqual(["select", "calendar_event_id, calendar_events(*)"]);
    fake.failing.add("note_calendar_events");
    expect(await calendarService.getLinkedEvents("n1")).toEqual([]);
  });

  const at10 = new Date("2026-12-16T10:00:00.000Z");
  it.each([
    ["09:45 is in", ["2026-12-16T09:45:00.000Z"], "e0"],
    ["12:00 is in", ["2026-12-16T12:00:00.000Z"], "e0"],
    ["09:44:59 is out", ["2026-12-16T09:44:59.000Z"], null],
    ["12:00:01 is out", ["2026-12-16T12:00:01.000Z"], null],
    [
      "the earliest start wins",
      ["2026-12-16T11:00:00.000Z", "2026-12-16T09:50:00.000Z", "2026-12-16T10:30:00.000Z"],
      "e1",
    ],
  ] as const)("auto-link at 10:00: %s", async (_, starts, linked) => {
    fake.tables.calendar_events = starts.map((start, i) => event(`e${i}`, start, { title: null }));
    const result = await calendarService.autoLinkNote("n1", at10);
    const upserts = fake.callsOf("note_calendar_events");
    if (linked === null) {
      expect(result).toBeNull();
      expect(upserts).toEqual([]);
      return;
    }
    expect(result).toEqual({
      id: linked,
      title: "Untitled Event",
      start_time: starts[Number(linked.slice(1))],
      end_time: starts[Number(linked.slice(1))],
      all_day: false,
      location: null,
      conference_url: null,
    });
    expect(upserts[0][0][1]).toEqual({ note_id: "n1", calendar_event_id: linked, user_id: "u1" });
  });

  it("auto-link skips cancelled events and answers null when the query fails", async () => {
    fake.tables.calendar_events = [event("gone", "2026-12-16T10:00:00.000Z", { is_cancelled: true })];
    expect(await calendarService.autoLinkNote("n1", at10)).toBeNull();
    fake.failing.add("calendar_events");
    expect(await calendarService.autoLinkNote("n1", at10)).toBeNull();
  });
});

describe("calendar functions", () => {
  it.each([
    [
      "Google connect",
      () => calendarService.connectGoogleWithCode("c0de", "https://x/auth/calendars"),
      "calendar-auth",
      { action: "connect", code: "c0de", redirectUri: "https://x/auth/calendars" },
    ],
    [
      "Outlook connect",
      () => calendarService.connectOutlookWithCode("c0de", "https://x/auth/calendars"),
      "calendar-auth",
      { action: "connect", provider: "outlook", code: "c0de", redirectUri: "https://x/auth/calendars" },
    ],
    [
      "disconnect",
      () => calendarService.disconnect("c-goo"),
      "calendar-auth",
      { action: "disconnect", connectionId: "c-goo" },
    ],
    ["sync without options", () => calendarService.syncNow(), "calendar-sync", {}],
    ["forced sync", () => calendarService.syncNow({ force: true }), "calendar-sync", { force: true }],
    [
      "sync of one connection",
      () => calendarService.syncNow({ connectionId: "c-out", force: false }),
      "calendar-sync",
      { connectionId: "c-out" },
    ],
  ] as const)("%s sends its exact body", async (_, call, name, body) => {
    await call();
    expect(fake.invoke.mock.calls).toEqual([[name, { body }]]);
  });

  it("answers the new connection, or the backend's error without throwing", async () => {
    fake.invoke.mockResolvedValueOnce({ data: { connection: { id: "c9" } }, error: null });
    expect(await calendarService.connectGoogleWithCode("c", "r")).toEqual({ data: { id: "c9" }, error: null });
    fake.invoke.mockResolvedValueOnce({ data: {}, error: null });
    expect(await calendarService.connectOutlookWithCode("c", "r")).toEqual({ data: null, error: null });
    fake.invoke.mockResolvedValue({ data: { connection: { id: "c9" } }, error: { message: "invalid_grant" } });
    for (const call of [
      calendarService.connectGoogleWithCode("c", "r"),
      calendarService.disconnect("c9"),
      calendarService.syncNow(),
    ]) {
      const { data, error } = await call;
      expect([data, error?.message]).toEqual([null, "invalid_grant"]);
    }
  });
});
