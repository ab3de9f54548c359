// Realtime change feeds: the channel protocol on the wire in both message
// forms, and the real client library subscribed through it, with the row
// rules and filters applied to every push.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, beforeEach, describe, test } from "node:test";
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { signJwt } from "../src/jwt.js";
import { matchesFilter, parseChangeFilter } from "../src/realtime/filters.js";
import { base, call, KEY, seedUsers, settings, useBackend } from "./harness.js";
import { FORMS, inbox, insertNote, rawSocket } from "./realtime-socket.js";

useBackend();

function realtimeClient() {
  return createClient(base, KEY, {
    realtime: { transport: WebSocket },
    auth: { persistSession: false, autoRefreshToken: false },
  });
}

async function signedIn(email) {
  const client = realtimeClient();
  const { error } = await client.auth.signInWithPassword({ email, password: "pass-123" });
  assert.equal(error, null);
  return client;
}

/** Subscribes a channel to bindings; resolves with its inbox once the server confirmed the join. */
function subscribe(client, name, bindings) {
  const received = inbox();
  let channel = client.channel(name);
  for (const binding of bindings) channel = channel.on("postgres_changes", binding, (payload) => received.add(payload));
  return new Promise((resolve, reject) => {
    channel.subscribe((status, error) => {
      if (status === "SUBSCRIBED") resolve({ channel, received });
      else reject(new Error(`${status}: ${error?.message}`));
    });
  });
}

describe("realtime channel protocol", () => {
  let ada;
  beforeEach(async () => {
    await call("POST", "/__test/reset");
    [ada] = await seedUsers("ada@example.test");
  });

  for (const form of FORMS) {
    test(`vsn ${form.vsn}: heartbeat, join with bindings echoed, a change, leave`, async () => {
      const socket = await rawSocket(form);
      const heartbeat = await socket.request("phoenix", "heartbeat", {});
      assert.deepEqual(heartbeat, {
        join_ref: null,
        ref: heartbeat.ref,
        topic: "phoenix",
        event: "phx_reply",
        payload: { status: "ok", response: {} },
      });

      const bindings = [
        { event: "*", schema: "public", table: "notes", filter: `user_id=eq.${ada.id}` },
        { event: "DELETE", schema: "public", table: "notes" },
      ];
      const join = await socket.request(
        "realtime:feed",
        "phx_join",
        {
          config: {
            broadcast: { ack: false, self: false },
            presence: { key: "", enabled: false },
            postgres_changes: bindings,
            private: false,
          },
          access_token: ada.session.access_token,
        },
        "1",
      );
      assert.equal(join.join_ref, "1");
      assert.equal(join.payload.status, "ok");
      const echoed = join.payload.response.postgres_changes;
      assert.deepEqual(
        echoed.map(({ id: _id, ...rest }) => rest),
        bindings,
        "bindings come back exactly as given",
      );
      assert.ok(
        echoed.every((b) => Number.isInteger(b.id)) && echoed[0].id !== echoed[1].id,
        "each binding has its own id",
      );
      const system = await socket.received.next((m) => m.event === "system");
      assert.deepEqual(system.payload, {
        extension: "postgres_changes",
        status: "ok",
        message: "Subscribed to PostgreSQL",
        channel: "feed",
      });

      const note = await insertNote(ada, { title: "wire" });
      const change = await socket.received.next((m) => m.event === "postgres_changes", "the insert");
      assert.deepEqual([change.topic, change.join_ref, change.ref], ["realtime:feed", "1", null]);
      assert.deepEqual(change.payload.ids, [echoed[0].id], "only the bindings the change meets");
      const { data } = change.payload;
      assert.deepEqual(
        {
          schema: data.schema,
          table: data.table,
          type: data.type,
          errors: data.errors,
          record: { id: data.record.id, title: data.record.title },
        },
        { schema: "public", table: "notes", type: "INSERT", errors: null, record: { id: note.id, title: "wire" } },
      );
      assert.ok(!Number.isNaN(Date.parse(data.commit_timestamp)));
      assert.deepEqual(
        data.columns.find((c) => c.name === "audio_file_ids"),
        { name: "audio_file_ids", type: "_uuid" },
      );
      assert.equal(data.old_record, undefined);

      await call("DELETE", `/rest/v1/notes?id=eq.${note.id}`, { token: ada.session.access_token });
      const deletion = await socket.received.next((m) => m.event === "postgres_changes", "the delete");
      assert.deepEqual(deletion.payload.ids.sort(), echoed.map((b) => b.id).sort());
      assert.deepEqual(
        [deletion.payload.data.type, deletion.payload.data.old_record, deletion.payload.data.record],
        ["DELETE", { id: note.id }, undefined],
      );

      const leave = await socket.request("realtime:feed", "phx_leave", {}, "1");
      assert.equal(leave.payload.status, "ok");
      await socket.received.next((m) => m.event === "phx_close" && m.topic === "realtime:feed");
      const afterLeave = await socket.request(
        "realtime:feed",
        "access_token",
        { access_token: ada.session.access_token },
        "1",
      );
      assert.deepEqual(afterLeave.payload, { status: "error", response: { reason: "unmatched topic" } });
      socket.ws.close();
    });
  }

  test("joins that cannot stand are refused with a reason; bad connections are refused", async () => {
    const socket = await rawSocket(FORMS[1]);
    const expired = signJwt(
      { sub: ada.id, role: "authenticated", exp: Math.floor(Date.now() / 1000) - 10 },
      settings.jwtSecret,
    );
    const cases = [
      [{ access_token: "not-a-token" }, /^Invalid token/],
      [{ access_token: expired }, /^Token has expired$/],
      [
        { config: { postgres_changes: [{ event: "*", schema: "public", table: "no_such_table" }] } },
        /no table public.no_such_table/,
      ],
      [
        { config: { postgres_changes: [{ event: "TRUNCATE", schema: "public", table: "notes" }] } },
        /invalid postgres_changes event/,
      ],
      [
        { config: { postgres_changes: [{ event: "*", schema: "public", table: "notes", filter: "nope=eq.1" }] } },
        /column notes.nope does not exist/,
      ],
      [
        { config: { postgres_changes: [{ event: "*", schema: "public", table: "notes", filter: "title=like.x" }] } },
        /filter/,
      ],
      [
        {
          config: {
            postgres_changes: [{ event: "*", schema: "public", table: "notes", filter: "created_at=gt.yesterday" }],
          },
        },
        /invalid input for created_at/,
      ],
    ];
    for (const [payload, reason] of cases) {
      const answer = await socket.request("realtime:refused", "phx_join", payload, "9");
      assert.equal(answer.payload.status, "error", JSON.stringify(payload));
      assert.match(answer.payload.response.reason, reason);
    }

    // A bad token on a joined channel ends it; the socket's other channels go on.
    const binding = {
      config: { postgres_changes: [{ event: "INSERT", schema: "public", table: "notes" }] },
      access_token: ada.session.access_token,
    };
    assert.equal((await socket.request("realtime:ended", "phx_join", binding, "10")).payload.status, "ok");
    assert.equal((await socket.request("realtime:other", "phx_join", binding, "11")).payload.status, "ok");
    const update = await socket.request("realtime:ended", "access_token", { access_token: "not-a-token" }, "10");
    assert.equal(update.payload.status, "error");
    const notice = await socket.received.next(
      (m) => m.topic === "realtime:ended" && m.event === "system" && m.payload.status === "error",
    );
    assert.match(notice.payload.message, /^Invalid token/);
    await socket.received.next((m) => m.topic === "realtime:ended" && m.event === "phx_close");
    await insertNote(ada, { title: "after" });
    await socket.received.next((m) => m.topic === "realtime:other" && m.event === "postgres_changes");
    assert.ok(
      !socket.received.items.some((m) => m.topic === "realtime:ended" && m.event === "postgres_changes"),
      "the ended channel gets no change",
    );

    // A token that runs out while subscribed ends its channel at the next change.
    const exp = Math.floor(Date.now() / 1000) + 1;
    const { session_id } = JSON.parse(Buffer.from(ada.session.access_token.split(".")[1], "base64url"));
    const shortLived = signJwt({ sub: ada.id, role: "authenticated", session_id, exp }, settings.jwtSecret);
    assert.equal(
      (await socket.request("realtime:short", "phx_join", { ...binding, access_token: shortLived }, "12")).payload
        .status,
      "ok",
    );
    await new Promise((resolve) => setTimeout(resolve, exp * 1000 - Date.now() + 10));
    await insertNote(ada, { title: "too late" });
    const expiry = await socket.received.next(
      (m) => m.topic === "realtime:short" && m.event === "system" && m.payload.status === "error",
    );
    assert.deepEqual([expiry.payload.status, expiry.payload.message], ["error", "Token has expired"]);
    await socket.received.next((m) => m.topic === "realtime:short" && m.event === "phx_close");
    assert.ok(!socket.received.items.some((m) => m.topic === "realtime:short" && m.event === "postgres_changes"));
    socket.ws.close();

    const refusedWith = (query) =>
      new Promise((resolve) => {
        const ws = new WebSocket(`${base.replace("http", "ws")}/realtime/v1/websocket?${query}`);
        ws.on("unexpected-response", (req, res) => resolve(res.statusCode));
        ws.on("open", () => resolve("open"));
        ws.on("error", () => {});
      });
    assert.equal(await refusedWith("vsn=2.0.0"), 401);
    assert.equal(await refusedWith("apikey=wrong&vsn=2.0.0"), 401);
    assert.equal(await refusedWith(`apikey=${KEY}&vsn=3.0.0`), 400);
  });
});

describe("realtime with the client library", () => {
  let ada;
  let bob;
  const clients = [];
  beforeEach(async () => {
    await call("POST", "/__test/reset");
    [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  });
  const open = async (email) => {
    const client = await signedIn(email);
    clients.push(client);
    return client;
  };
  // The library's own disconnect leaves timers behind (a deferred disconnect, a
  // ten-second guard) that would hold the test process open: close its socket directly.
  after(async () => {
    for (const { realtime } of clients) {
      realtime._cancelPendingDisconnect();
      for (const channel of realtime.getChannels()) channel.teardown();
      await new Promise((resolve) => realtime.socketAdapter.getSocket().disconnect(resolve));
    }
  });

  test("the client pinned by the web UI is the one tested here", async () => {
    const web = JSON.parse(await readFile(new URL("../../../web/package.json", import.meta.url), "utf8"));
    const installed = JSON.parse(
      await readFile(new URL("../node_modules/@supabase/supabase-js/package.json", import.meta.url), "utf8"),
    );
    assert.equal(installed.version, web.dependencies["@supabase/supabase-js"]);
  });

  test("a subscriber gets inserts, updates and deletes of its rows, and never another user's", async () => {
    const client = await open("ada@example.test");
    const { received } = await subscribe(client, "notes-updates", [{ event: "*", schema: "public", table: "notes" }]);

    const own = await insertNote(ada, { title: "first" });
    const inserted = await received.next();
    assert.equal(inserted.eventType, "INSERT");
    assert.deepEqual(
      [inserted.new.id, inserted.new.title, inserted.new.user_id, inserted.new.audio_file_ids],
      [own.id, "first", ada.id, []],
    );
    assert.deepEqual(inserted.old, {});

    await insertNote(bob, { title: "bob's" });
    await call("POST", "/__test/seed", {
      body: {
        rows: {
          notes: [
            { user_id: bob.id, title: "bob's seeded" },
            { user_id: ada.id, title: "seeded for ada" },
          ],
        },
      },
    });
    assert.equal((await received.next()).new.title, "seeded for ada", "rows written around REST are pushed too");

    await call("PATCH", `/rest/v1/notes?id=eq.${own.id}`, {
      token: ada.session.access_token,
      body: { status: "ready" },
    });
    const updated = await received.next();
    assert.deepEqual([updated.eventType, updated.new.status, updated.old], ["UPDATE", "ready", { id: own.id }]);

    assert.equal(
      (await call("POST", "/rest/v1/notes", { token: ada.session.access_token, body: { status: "nonsense" } })).status,
      400,
    );
    await call("DELETE", `/rest/v1/notes?user_id=eq.${bob.id}`, { token: bob.session.access_token });
    await call("DELETE", `/rest/v1/notes?id=eq.${own.id}`, { token: ada.session.access_token });
    const deleted = await received.next();
    assert.deepEqual([deleted.eventType, deleted.old, deleted.new], ["DELETE", { id: own.id }, {}]);
    assert.equal(received.items.length, 0, `nothing else was pushed: ${JSON.stringify(received.items)}`);
  });

  test("a filter binding receives only the rows it matches", async () => {
    const client = await open("ada@example.test");
    const { received } = await subscribe(client, "filtered", [
      { event: "INSERT", schema: "public", table: "notes", filter: "title=eq.keep" },
      { event: "UPDATE", schema: "public", table: "notes", filter: "status=in.(ready,failed)" },
    ]);
    const skipped = await insertNote(ada, { title: "skip" });
    const kept = await insertNote(ada, { title: "keep" });
    await call("PATCH", `/rest/v1/notes?id=eq.${skipped.id}`, {
      token: ada.session.access_token,
      body: { status: "processing" },
    });
    await call("PATCH", `/rest/v1/notes?id=eq.${kept.id}`, {
      token: ada.session.access_token,
      body: { status: "failed" },
    });
    const seen = [await received.next(), await received.next()].map((p) => [p.eventType, p.new.id, p.new.status]);
    assert.deepEqual(seen, [
      ["INSERT", kept.id, "pending"],
      ["UPDATE", kept.id, "failed"],
    ]);
    assert.equal(received.items.length, 0);
  });

  test("the feed's bindings: a label removed takes its links with it, and processing pushes its rows", async () => {
    const client = await open("ada@example.test");
    const { received } = await subscribe(
      client,
      "notes-updates",
      ["notes", "note_labels", "labels", "tasks"].map((table) => ({ event: "*", schema: "public", table })),
    );
    const token = ada.session.access_token;
    const note = await insertNote(ada, { title: "labelled", status: "ready" });
    const label = (
      await call("POST", "/rest/v1/labels", {
        token,
        headers: { Prefer: "return=representation" },
        body: { user_id: ada.id, name: "Work" },
      })
    ).body[0];
    await call("POST", "/rest/v1/note_labels", {
      token,
      body: { note_id: note.id, label_id: label.id, user_id: ada.id },
    });
    await call("POST", "/__test/seed", { body: { rows: { labels: [{ user_id: bob.id, name: "Bob's" }] } } });
    await call("DELETE", `/rest/v1/labels?id=eq.${label.id}`, { token });
    const seen = [];
    for (let i = 0; i < 5; i++) {
      const p = await received.next();
      seen.push([p.table, p.eventType, p.eventType === "DELETE" ? p.old : (p.new.id ?? p.new.label_id)]);
    }
    assert.deepEqual(seen, [
      ["notes", "INSERT", note.id],
      ["labels", "INSERT", label.id],
      ["note_labels", "INSERT", label.id],
      ["labels", "DELETE", { id: label.id }],
      ["note_labels", "DELETE", { note_id: note.id, label_id: label.id }],
    ]);

    await call("POST", "/__test/config", { body: { processingDelayMs: 0 } });
    await call("POST", "/__test/script", { body: { function: "process-note", tasks: [{ description: "Follow up" }] } });
    await call("POST", "/__test/seed", {
      body: {
        rows: {
          audio_files: [
            { id: "a0000000-0000-4000-8000-000000000001", user_id: ada.id, storage_path: `${ada.id}/r.ogg` },
          ],
        },
      },
    });
    await call("PATCH", `/rest/v1/notes?id=eq.${note.id}`, {
      token,
      body: { audio_file_id: "a0000000-0000-4000-8000-000000000001" },
    });
    assert.equal((await received.next()).new.audio_file_id, "a0000000-0000-4000-8000-000000000001");
    assert.equal((await call("POST", "/functions/v1/process-note", { token, body: { noteId: note.id } })).status, 200);
    const statuses = [];
    while (statuses.at(-1) !== "ready") {
      const p = await received.next();
      statuses.push(p.table === "tasks" ? `task ${p.new.description}` : p.new.status);
    }
    assert.deepEqual(statuses, ["processing", "task Follow up", "ready"]);
    assert.equal(received.items.length, 0, `nothing else was pushed: ${JSON.stringify(received.items)}`);
  });

  test("an access-token update switches the subscriber; a bad one closes the channel", async () => {
    const client = await open("ada@example.test");
    const { channel, received } = await subscribe(client, "switch", [
      { event: "INSERT", schema: "public", table: "notes" },
    ]);
    await insertNote(ada, { title: "ada 1" });
    assert.equal((await received.next()).new.title, "ada 1");

    await client.realtime.setAuth(bob.session.access_token);
    // Messages are handled in order: once a heartbeat is answered, the token is in force.
    await new Promise((resolve) => {
      client.realtime.onHeartbeat((status) => status === "ok" && resolve());
      client.realtime.sendHeartbeat();
    });
    await insertNote(ada, { title: "ada 2" });
    await insertNote(bob, { title: "bob 1" });
    assert.equal((await received.next()).new.title, "bob 1");
    assert.equal(received.items.length, 0, "ada's row no longer reaches the channel");

    const closed = new Promise((resolve) => channel.on("system", {}, (payload) => resolve(payload)));
    await client.realtime.setAuth("not-a-token");
    const system = await closed;
    assert.deepEqual([system.status, system.extension], ["error", "system"]);
    assert.match(system.message, /^Invalid token/);
  });

  test("the client library's join with a bad token is refused", async () => {
    const client = realtimeClient();
    clients.push(client);
    await client.realtime.setAuth("not-a-token");
    await assert.rejects(
      subscribe(client, "refused", [{ event: "*", schema: "public", table: "notes" }]),
      /CHANNEL_ERROR: Invalid token/,
    );
  });
});

test("filters compare by the column's type", () => {
  const table = {
    name: "t",
    columns: [
      { name: "n", type: "int4" },
      { name: "s", type: "text" },
      { name: "u", type: "uuid" },
      { name: "b", type: "bool" },
      { name: "at", type: "timestamptz" },
    ],
  };
  const row = { n: 10, s: "a,b", u: "0b5e8b5e-0000-4000-8000-000000000001", b: true, at: "2026-01-02T00:00:00+00:00" };
  const cases = [
    ["n=eq.10", true],
    ["n=gt.9", true],
    ["n=lt.9", false],
    ["n=gte.10,n=lte.10", true],
    ["n=neq.10", false],
    ["n=in.(1,10)", true],
    ["n=not.in.(1,10)", false],
    ['s=eq."a,b"', true],
    ["s=eq.a", false],
    ["u=eq.0B5E8B5E-0000-4000-8000-000000000001", true],
    ["b=is.true", true],
    ["b=eq.false", false],
    ["at=gt.2026-01-01T23:00:00Z", true],
    ["at=lt.2026-01-02T01:00:00+02:00", false],
    ["n=is.null", false],
  ];
  for (const [filter, expected] of cases)
    assert.equal(matchesFilter(parseChangeFilter(filter, table), row), expected, filter);
  const withNull = { ...row, n: null };
  assert.equal(matchesFilter(parseChangeFilter("n=neq.1", table), withNull), false, "a null is unequal to nothing");
  assert.equal(matchesFilter(parseChangeFilter("n=is.null", table), withNull), true);
});
