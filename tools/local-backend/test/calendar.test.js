// The calendar functions: connecting with a code, syncing the scripted
// events, reading them only as their connection's owner, disconnecting.
import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { call, script, seedUsers, useBackend } from "./harness.js";

useBackend();

const EVENT_ID = "00000000-0000-4000-8000-000000000301";
const NOTE_ID = "00000000-0000-4000-8000-000000000311";
const standup = {
  id: EVENT_ID,
  title: "Stand-up",
  start_time: "2026-12-17T09:00:00Z",
  end_time: "2026-12-17T09:15:00Z",
  conference_url: "https://meet.example.test/abc",
};
const review = {
  title: "Review",
  start_time: "2026-12-17T14:00:00Z",
  end_time: "2026-12-17T15:00:00Z",
  attendees: [{ email: "bob@example.test" }],
};

let ada;
let bob;
const as = (user) => ({ token: user.session.access_token });
const invoke = (name, body, user = ada) => call("POST", `/functions/v1/${name}`, { ...as(user), body });
const eventsOf = async (user) =>
  (await call("GET", "/rest/v1/calendar_events?select=id,title,start_time,is_cancelled&order=start_time", as(user)))
    .body;
const connectionsOf = async (user) => (await call("GET", "/rest/v1/calendar_connections_safe?select=*", as(user))).body;
const connect = (body, user = ada) =>
  invoke(
    "calendar-auth",
    { action: "connect", code: "the-code", redirectUri: "nemba://calendar/callback", ...body },
    user,
  );

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
});

test("connect, sync and read the events as their owner only; a later sync updates them; disconnect removes them", async () => {
  await script({ function: "calendar-auth", providerEmail: "ada@work.example.test", events: [standup, review] });
  const connected = await connect({ provider: "outlook" });
  assert.equal(connected.status, 200);
  const { connection } = connected.body;
  assert.deepEqual(
    [connection.user_id, connection.provider, connection.provider_email, connection.last_synced_at],
    [ada.id, "outlook", "ada@work.example.test", null],
  );
  assert.deepEqual(await eventsOf(ada), [], "connecting alone syncs nothing");

  const synced = await invoke("calendar-sync", {});
  assert.deepEqual([synced.status, synced.body], [200, { success: true, connections: 1, events: 2 }]);
  assert.deepEqual(
    (await eventsOf(ada)).map((e) => [e.title, e.is_cancelled]),
    [
      ["Stand-up", false],
      ["Review", false],
    ],
  );
  assert.equal((await eventsOf(ada))[0].id, EVENT_ID);
  assert.ok((await connectionsOf(ada))[0].last_synced_at);
  assert.deepEqual(
    [await eventsOf(bob), await connectionsOf(bob)],
    [[], []],
    "another user sees neither the connection nor its events",
  );

  // A sync of another user's connection, or a disconnect of it, touches nothing.
  assert.equal((await invoke("calendar-sync", { connectionId: connection.id }, bob)).status, 404);
  assert.equal((await invoke("calendar-auth", { action: "disconnect", connectionId: connection.id }, bob)).status, 404);

  // The provider now has the stand-up cancelled and the review without attendees: the same rows, the review found by title and start.
  await script({
    function: "calendar-sync",
    events: [
      { ...standup, is_cancelled: true },
      { ...review, attendees: [] },
    ],
  });
  assert.equal((await invoke("calendar-sync", { connectionId: connection.id, force: true })).status, 200);
  assert.deepEqual(
    (await eventsOf(ada)).map((e) => [e.id === EVENT_ID, e.title, e.is_cancelled]),
    [
      [true, "Stand-up", true],
      [false, "Review", false],
    ],
  );

  // A link from a note to an event goes with the event.
  await call("POST", "/__test/seed", {
    body: { rows: { notes: [{ id: NOTE_ID, user_id: ada.id, title: "Stand-up notes", status: "ready" }] } },
  });
  assert.equal(
    (
      await call("POST", "/rest/v1/note_calendar_events", {
        ...as(ada),
        body: { note_id: NOTE_ID, calendar_event_id: EVENT_ID },
      })
    ).status,
    201,
  );
  const gone = await invoke("calendar-auth", { action: "disconnect", connectionId: connection.id });
  assert.deepEqual([gone.status, gone.body], [200, { success: true }]);
  assert.deepEqual(
    [
      await connectionsOf(ada),
      (await call("GET", "/__test/tables/calendar_events")).body,
      (await call("GET", "/__test/tables/note_calendar_events")).body,
    ],
    [[], [], []],
  );
});

test("without a script a connection is the caller's own address with no events; bad requests and no session are refused", async () => {
  const connected = await connect({});
  assert.deepEqual(
    [connected.status, connected.body.connection.provider, connected.body.connection.provider_email],
    [200, "google", "ada@example.test"],
  );
  assert.deepEqual((await invoke("calendar-sync", {})).body, { success: true, connections: 1, events: 0 });

  const cases = [
    ["calendar-auth", { action: "connect", code: "", redirectUri: "x" }, 400],
    ["calendar-auth", { action: "connect", provider: "icloud", code: "c", redirectUri: "x" }, 400],
    ["calendar-auth", { action: "refresh" }, 400],
    ["calendar-auth", { action: "disconnect", connectionId: "not-an-id" }, 400],
    ["calendar-sync", { connectionId: "00000000-0000-4000-8000-000000000999" }, 404],
  ];
  for (const [name, body, status] of cases)
    assert.equal((await invoke(name, body)).status, status, `${name} ${JSON.stringify(body)}`);
  for (const name of ["calendar-auth", "calendar-sync"]) {
    const { status } = await call("POST", `/functions/v1/${name}`, {
      body: { action: "connect", code: "c", redirectUri: "x" },
    });
    assert.equal(status, 401, `${name} without a session`);
  }
  assert.equal((await call("GET", "/__test/tables/calendar_connections")).body.length, 1);

  await script({ function: "calendar-sync", status: 502, body: { error: "Google is unreachable" } });
  assert.deepEqual(await invoke("calendar-sync", {}).then((r) => [r.status, r.body]), [
    502,
    { error: "Google is unreachable" },
  ]);
  assert.equal(
    (await call("POST", "/__test/script", { body: { function: "calendar-sync", events: [{ title: "no times" }] } }))
      .status,
    400,
  );
});
