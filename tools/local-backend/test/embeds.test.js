// The REST dialect's embedded resources, filter forms, counts and writes
// that answer through a select list, as the notes workspace sends them.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { call, id, seedUsers, useBackend } from "./harness.js";

useBackend();

const ids = {
  audio: id(101),
  sync: id(102),
  retro: id(103),
  bobsNote: id(104),
  bobsSharedNote: id(105),
  work: id(111),
  home: id(112),
  bobsLabel: id(113),
  connection: id(121),
  standup: id(122),
  bobsConnection: id(123),
  bobsEvent: id(124),
};

const FEED_SELECT = "*, audio_files(*), note_calendar_events(calendar_events(title)), note_labels(labels(*))";

let ada;
let bob;
const get = (path, options = {}) => call("GET", `/rest/v1/${path}`, { token: ada.session.access_token, ...options });

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  await call("POST", "/__test/seed", {
    body: {
      rows: {
        audio_files: [{ id: ids.audio, user_id: ada.id, storage_path: `${ada.id}/a/recording.ogg`, duration_sec: 75 }],
        notes: [
          {
            id: ids.sync,
            user_id: ada.id,
            title: "Weekly sync",
            status: "ready",
            audio_file_id: ids.audio,
            audio_file_ids: [ids.audio],
            recorded_at: "2026-03-02T10:00:00Z",
          },
          {
            id: ids.retro,
            user_id: ada.id,
            title: "Sprint retro",
            status: "processing",
            recorded_at: "2026-03-01T09:00:00Z",
            archived_at: "2026-03-03T00:00:00Z",
          },
          { id: ids.bobsNote, user_id: bob.id, title: "Bob's plans", audio_file_ids: [] },
          { id: ids.bobsSharedNote, user_id: bob.id, title: "Bob's shared notes", transcript: "shared" },
        ],
        labels: [
          { id: ids.work, user_id: ada.id, name: "Work", color: "blue", position: 0 },
          { id: ids.home, user_id: ada.id, name: "Home", color: "green", position: 1 },
          { id: ids.bobsLabel, user_id: bob.id, name: "Bob's label" },
        ],
        // The last link names a label its owner cannot see: the embed leaves the label out.
        note_labels: [
          { note_id: ids.sync, label_id: ids.work, user_id: ada.id, created_at: "2026-03-02T10:00:01Z" },
          { note_id: ids.sync, label_id: ids.home, user_id: ada.id, created_at: "2026-03-02T10:00:02Z" },
          { note_id: ids.sync, label_id: ids.bobsLabel, user_id: ada.id, created_at: "2026-03-02T10:00:03Z" },
          { note_id: ids.bobsNote, label_id: ids.bobsLabel, user_id: bob.id },
        ],
        calendar_connections: [
          { id: ids.connection, user_id: ada.id, provider: "google" },
          { id: ids.bobsConnection, user_id: bob.id, provider: "outlook" },
        ],
        calendar_events: [
          {
            id: ids.standup,
            calendar_connection_id: ids.connection,
            title: "Standup",
            start_time: "2026-03-02T10:00:00Z",
            end_time: "2026-03-02T10:15:00Z",
          },
          {
            id: ids.bobsEvent,
            calendar_connection_id: ids.bobsConnection,
            title: "Bob's event",
            start_time: "2026-03-02T11:00:00Z",
            end_time: "2026-03-02T12:00:00Z",
          },
        ],
        note_calendar_events: [
          { note_id: ids.sync, calendar_event_id: ids.standup, user_id: ada.id },
          { note_id: ids.retro, calendar_event_id: ids.bobsEvent, user_id: ada.id },
        ],
        note_shares: [
          {
            note_id: ids.bobsSharedNote,
            owner_id: bob.id,
            invited_emails: ["ada@example.test"],
            share_token: "share-1",
          },
        ],
      },
    },
  });
});

describe("embedded resources", () => {
  test("the feed's select: many-to-one, one-to-many and two levels deep, under the row rules at every level", async () => {
    const { status, body } = await get(
      `notes?select=${FEED_SELECT}&user_id=eq.${ada.id}&order=recorded_at.desc.nullslast,created_at.desc&note_labels.order=created_at&offset=0&limit=20`,
    );
    assert.equal(status, 200);
    assert.deepEqual(
      body.map((n) => n.title),
      ["Weekly sync", "Sprint retro"],
    );
    const [sync, retro] = body;
    assert.deepEqual([sync.audio_files.id, sync.audio_files.duration_sec], [ids.audio, 75]);
    assert.equal(sync.status, "ready", "the note's own columns stay beside its embeds");
    assert.deepEqual(sync.note_calendar_events, [{ calendar_events: { title: "Standup" } }]);
    assert.deepEqual(
      sync.note_labels.map((l) => l.labels?.name ?? null),
      ["Work", "Home", null],
    );
    assert.equal(retro.audio_files, null);
    assert.deepEqual(
      retro.note_calendar_events,
      [{ calendar_events: null }],
      "another user's event stays out of the link",
    );
  });

  test("column lists, aliases, !inner with embedded filters, and is.null on an embed", async () => {
    const cases = [
      [
        `notes?select=title,audio:audio_files(storage_path)&id=eq.${ids.sync}`,
        [{ title: "Weekly sync", audio: { storage_path: `${ada.id}/a/recording.ogg` } }],
      ],
      [
        `notes?select=title,note_labels!inner(label_id)&note_labels.label_id=eq.${ids.home}`,
        [{ title: "Weekly sync", note_labels: [{ label_id: ids.home }] }],
      ],
      [
        `notes?select=title,note_labels(label_id)&note_labels.label_id=eq.${ids.home}&user_id=eq.${ada.id}&order=title`,
        [
          { title: "Sprint retro", note_labels: [] },
          { title: "Weekly sync", note_labels: [{ label_id: ids.home }] },
        ],
      ],
      [
        `notes?select=title,audio_files(id)&audio_files=not.is.null`,
        [{ title: "Weekly sync", audio_files: { id: ids.audio } }],
      ],
      [
        `note_calendar_events?select=calendar_event_id,calendar_events(*)&note_id=eq.${ids.sync}`,
        (rows) => rows.length === 1 && rows[0].calendar_events.title === "Standup",
      ],
      [
        `labels?select=name,links:note_labels(note:note_id)&order=position&links.limit=1`,
        [
          { name: "Work", links: [{ note: ids.sync }] },
          { name: "Home", links: [{ note: ids.sync }] },
        ],
      ],
    ];
    for (const [path, expected] of cases) {
      const { status, body } = await get(path);
      assert.equal(status, 200, `${path}: ${JSON.stringify(body)}`);
      if (typeof expected === "function") assert.ok(expected(body), path);
      else assert.deepEqual(body, expected, path);
    }
  });

  test("a shared note's row is visible to its invitees, embedded or not; nothing else of its owner's is", async () => {
    const shared = await get(
      `note_shares?select=share_token,note_id,owner_id,created_at,notes(title)&invited_emails=cs.{ada@example.test}&order=created_at.desc`,
    );
    assert.deepEqual(
      shared.body.map((s) => [s.share_token, s.notes.title]),
      [["share-1", "Bob's shared notes"]],
    );
    const notes = await get("notes?select=title&order=title");
    assert.deepEqual(
      notes.body.map((n) => n.title),
      ["Bob's shared notes", "Sprint retro", "Weekly sync"],
    );
    const bobs = await call("GET", "/rest/v1/note_shares?select=share_token", { token: bob.session.access_token });
    assert.deepEqual(bobs.body, [{ share_token: "share-1" }], "the owner reads the share too");
    const written = await call("PATCH", `/rest/v1/notes?id=eq.${ids.bobsSharedNote}`, {
      token: ada.session.access_token,
      headers: { Prefer: "return=representation" },
      body: { title: "mine now" },
    });
    assert.deepEqual(written.body, [], "an invitee reads, never writes");
  });

  test("unknown and ambiguous relationships are refused with the dialect's codes", async () => {
    const unknown = await get("notes?select=*,labels(*)");
    assert.deepEqual([unknown.status, unknown.body.code], [400, "PGRST200"]);
    const ambiguous = await get("notes?select=*,notes(*)");
    assert.deepEqual([ambiguous.status, ambiguous.body.code], [300, "PGRST201"]);
    const byColumn = await get(`notes?select=title,source:source_note_id(title)&id=eq.${ids.sync}`);
    assert.deepEqual(byColumn.body, [{ title: "Weekly sync", source: null }]);
  });
});

describe("filters and counts", () => {
  const titles = async (query) => {
    const { status, body } = await get(`notes?select=title&order=title&${query}`);
    assert.equal(status, 200, `${query}: ${JSON.stringify(body)}`);
    return body.map((n) => n.title);
  };

  test("the forms the workspace sends", async () => {
    const cases = [
      [`audio_file_ids=cs.{${ids.audio}}`, ["Weekly sync"]],
      ["title=ilike.*SYNC*", ["Weekly sync"]],
      ["title=ilike.%25retro%25", ["Sprint retro"]],
      ["title=like.Weekly*", ["Weekly sync"]],
      ["or=(status.eq.processing,title.eq.Bob's shared notes)", ["Bob's shared notes", "Sprint retro"]],
      [`or=(user_id.eq.${bob.id},and(status.eq.ready,title.ilike.*weekly*))`, ["Bob's shared notes", "Weekly sync"]],
      ['or=(title.eq."Weekly sync",title.in.("Sprint retro",x))', ["Sprint retro", "Weekly sync"]],
      ["recorded_at=gte.2026-03-01T00:00:00Z&recorded_at=lt.2026-03-02T00:00:00Z", ["Sprint retro"]],
      ["archived_at=not.is.null", ["Sprint retro"]],
      [`user_id=eq.${ada.id}&archived_at=is.null`, ["Weekly sync"]],
      ["status=in.(processing,ready)", ["Sprint retro", "Weekly sync"]],
      ["status=not.in.(processing,ready)", ["Bob's shared notes"]],
      ["not.or=(status.eq.ready,status.eq.processing)", ["Bob's shared notes"]],
      [`speaker_labels=cs.{}&user_id=eq.${ada.id}`, ["Sprint retro", "Weekly sync"]],
    ];
    for (const [query, expected] of cases) assert.deepEqual(await titles(query), expected, query);
  });

  test("count=exact on GET and HEAD: Content-Range names the page and the total, inner embeds included", async () => {
    const prefer = { Prefer: "count=exact" };
    const cases = [
      ["GET", `notes?select=id&user_id=eq.${ada.id}&limit=1`, "0-0/2"],
      ["GET", `notes?select=id&user_id=eq.${ada.id}&offset=1&limit=5`, "1-1/2"],
      ["HEAD", `notes?select=*&user_id=eq.${ada.id}`, "0-1/2"],
      ["HEAD", `notes?select=id,note_labels!inner(label_id)&note_labels.label_id=eq.${ids.work}`, "0-0/1"],
      ["HEAD", "note_labels?select=*&label_id=eq.00000000-0000-4000-8000-000000000999", "*/0"],
      ["GET", `note_labels?select=label_id&label_id=in.(${ids.work},${ids.home})`, "0-1/2"],
    ];
    for (const [method, path, range] of cases) {
      const answer = await call(method, `/rest/v1/${path}`, { token: ada.session.access_token, headers: prefer });
      assert.equal(answer.status, 200, path);
      assert.equal(answer.headers.get("content-range"), range, `${method} ${path}`);
      if (method === "HEAD") assert.equal(answer.body, null);
    }
  });

  test("bad filters are refused, never run", async () => {
    const cases = [
      "or=(status.eq.ready",
      "or=(nocolumn.eq.1)",
      "title=regex.x",
      "select=title::regclass",
      "and=()",
      "labels.name=eq.x",
    ];
    for (const query of cases)
      assert.equal(
        (await get(`notes?${query.startsWith("select") ? query : `select=id&${query}`}`)).status,
        400,
        query,
      );
  });
});

describe("writes", () => {
  const token = () => ada.session.access_token;
  const prefer = { Prefer: "return=representation" };

  test("insert, update and upsert answer through the select list; delete takes filters", async () => {
    const inserted = await call("POST", "/rest/v1/note_labels?select=label_id,labels(name)", {
      token: token(),
      headers: prefer,
      body: [{ note_id: ids.retro, label_id: ids.work, user_id: ada.id }],
    });
    assert.deepEqual([inserted.status, inserted.body], [201, [{ label_id: ids.work, labels: { name: "Work" } }]]);
    const single = await call("PATCH", `/rest/v1/labels?id=eq.${ids.home}&select=name,color`, {
      token: token(),
      headers: { ...prefer, Accept: "application/vnd.pgrst.object+json" },
      body: { name: "House", color: "teal" },
    });
    assert.deepEqual(single.body, { name: "House", color: "teal" });
    const upsert = (body) =>
      call("POST", "/rest/v1/user_template_prefs?on_conflict=user_id&select=default_template_id,starred_template_ids", {
        token: token(),
        headers: { Prefer: "resolution=merge-duplicates,return=representation" },
        body,
      });
    await upsert({ user_id: ada.id, starred_template_ids: [id(1)], updated_at: new Date().toISOString() });
    const second = await upsert({ user_id: ada.id, default_template_id: id(2), updated_at: new Date().toISOString() });
    assert.deepEqual(
      second.body,
      [{ default_template_id: id(2), starred_template_ids: [id(1)] }],
      "an upsert keeps the columns it does not name",
    );
    const removed = await call("DELETE", `/rest/v1/note_labels?note_id=eq.${ids.sync}&label_id=not.in.(${ids.work})`, {
      token: token(),
      headers: prefer,
    });
    assert.deepEqual(removed.body.map((r) => r.label_id).sort(), [ids.home, ids.bobsLabel].sort());
    const duplicate = await call("POST", "/rest/v1/labels", {
      token: token(),
      body: { user_id: ada.id, name: "Work", color: "red" },
    });
    assert.deepEqual([duplicate.status, duplicate.body.code], [409, "23505"]);
    assert.match(duplicate.body.message, /duplicate/);
  });

  test("rows may refer only to rows their writer may use", async () => {
    const cases = [
      ["note_labels", { note_id: ids.sync, label_id: ids.bobsLabel, user_id: ada.id }],
      ["note_labels", { note_id: ids.bobsNote, label_id: ids.work, user_id: ada.id }],
      ["note_calendar_events", { note_id: ids.sync, calendar_event_id: ids.bobsEvent, user_id: ada.id }],
      ["user_template_prefs", { user_id: ada.id, starred_template_ids: [id(999)] }],
      ["notes", { user_id: ada.id, audio_file_ids: [ids.audio, id(998)] }],
      ["summary_templates", { user_id: null, name: "Pretend built-in" }],
    ];
    for (const [table, row] of cases) {
      const answer = await call("POST", `/rest/v1/${table}`, { token: token(), body: row });
      assert.equal(answer.status, 403, `${table} ${JSON.stringify(row)}: ${JSON.stringify(answer.body)}`);
    }
    const builtIn = await call("PATCH", `/rest/v1/summary_templates?id=eq.${id(1)}`, {
      token: token(),
      headers: prefer,
      body: { name: "Mine" },
    });
    assert.deepEqual(builtIn.body, [], "built-in templates are read only");
  });
});
