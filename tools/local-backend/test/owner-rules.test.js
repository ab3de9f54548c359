// Every owner rule, tried by a user against another user's rows and folder:
// a row that points at another user's row is refused whether it is inserted
// or one's own row is re-pointed, another user's rows are never deleted, and
// nothing is written into another user's storage folder. Each case starts
// from the same seed, and each refusal has a twin with the caller's own
// reference that goes through, so that a refusal for any other reason does
// not count.
import assert from "node:assert/strict";
import { test } from "node:test";
import { base, call, KEY, seedUsers, useBackend } from "./harness.js";

useBackend();

// Ada is the caller; Bob's rows mirror hers. (Ids apart from the seeded catalogue's.)
const id = (n) => `0d000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const ADA = { audio: id(1), note: id(2), label: id(3), template: id(4), event: id(5), chat: id(6), summary: id(7) };
const BOB = {
  audio: id(11),
  note: id(12),
  label: id(13),
  template: id(14),
  event: id(15),
  chat: id(16),
  summary: id(17),
};
const ADA_OTHER_NOTE = id(8);
// Rows of Ada's that no seeded link uses, for the links she inserts.
const ADA_SPARE = { label: id(21), event: id(22) };

function rowsOf(user, ids, connection) {
  const mine = { user_id: user.id };
  return {
    audio_files: [{ id: ids.audio, ...mine, storage_path: `${user.id}/n/recording.ogg` }],
    notes: [{ id: ids.note, ...mine, audio_file_id: ids.audio, audio_file_ids: [ids.audio] }],
    labels: [{ id: ids.label, ...mine, name: "Mine" }],
    summary_templates: [{ id: ids.template, ...mine, name: "Mine" }],
    calendar_connections: [{ id: connection, ...mine, provider: "google" }],
    calendar_events: [
      {
        id: ids.event,
        calendar_connection_id: connection,
        start_time: "2026-12-01T10:00:00Z",
        end_time: "2026-12-01T11:00:00Z",
      },
    ],
    recording_markers: [{ note_id: ids.note, ...mine, type: "tag" }],
    note_labels: [{ note_id: ids.note, label_id: ids.label, ...mine }],
    user_template_prefs: [{ ...mine, default_template_id: ids.template, starred_template_ids: [ids.template] }],
    note_summaries: [{ id: ids.summary, note_id: ids.note, ...mine, template_id: ids.template }],
    tasks: [{ note_id: ids.note, ...mine }],
    note_calendar_events: [{ note_id: ids.note, calendar_event_id: ids.event, ...mine }],
    chats: [{ id: ids.chat, ...mine, note_id: ids.note, note_ids: [ids.note], label_id: ids.label }],
    chat_messages: [{ chat_id: ids.chat, ...mine, role: "user" }],
  };
}

async function seedWorld() {
  await call("POST", "/__test/reset");
  const [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  const adaRows = rowsOf(ada, ADA, id(9));
  const bobRows = rowsOf(bob, BOB, id(19));
  adaRows.notes.push({ id: ADA_OTHER_NOTE, user_id: ada.id });
  adaRows.labels.push({ id: ADA_SPARE.label, user_id: ada.id, name: "Spare" });
  adaRows.calendar_events.push({ ...adaRows.calendar_events[0], id: ADA_SPARE.event });
  const rows = Object.fromEntries(Object.keys(adaRows).map((table) => [table, [...adaRows[table], ...bobRows[table]]]));
  const seeded = await call("POST", "/__test/seed", { body: { rows } });
  assert.equal(seeded.status, 200, JSON.stringify(seeded.body));
  return { ada, bob };
}

const tableRows = async (table) => (await call("GET", `/__test/tables/${table}`)).body;

// [table, column, Bob's row as the value, Ada's own row as the value].
const references = [
  ["notes", "audio_file_id", BOB.audio, ADA.audio],
  ["notes", "audio_file_ids", [ADA.audio, BOB.audio], [ADA.audio]],
  ["notes", "source_note_id", BOB.note, ADA_OTHER_NOTE],
  ["recording_markers", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["note_labels", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["note_labels", "label_id", BOB.label, ADA.label],
  ["user_template_prefs", "default_template_id", BOB.template, ADA.template],
  ["user_template_prefs", "starred_template_ids", [ADA.template, BOB.template], [ADA.template]],
  ["note_summaries", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["note_summaries", "template_id", BOB.template, ADA.template],
  ["tasks", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["note_calendar_events", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["note_calendar_events", "calendar_event_id", BOB.event, ADA.event],
  ["chats", "note_id", BOB.note, ADA_OTHER_NOTE],
  ["chats", "note_ids", [ADA.note, BOB.note], [ADA.note]],
  ["chats", "label_id", BOB.label, ADA.label],
];

// A new row of Ada's for each table she may insert into; the others are written by the backend's functions alone.
const newRow = (ada) => ({
  notes: { user_id: ada.id },
  recording_markers: { user_id: ada.id, note_id: ADA.note, type: "tag" },
  note_labels: { user_id: ada.id, note_id: ADA_OTHER_NOTE, label_id: ADA_SPARE.label },
  user_template_prefs: { user_id: ada.id },
  note_calendar_events: { user_id: ada.id, note_id: ADA_OTHER_NOTE, calendar_event_id: ADA_SPARE.event },
});

const isRefusal = (answer) => answer.status === 403 && answer.body?.code === "42501";

test("a row is neither re-pointed nor inserted to refer to another user's row", async () => {
  for (const [table, column, theirs, own] of references) {
    const name = `${table}.${column}`;
    const { ada } = await seedWorld();
    const token = ada.session.access_token;
    const hers = `/rest/v1/${table}?user_id=eq.${ada.id}`;
    const before = await tableRows(table);
    const repointed = await call("PATCH", hers, { token, body: { [column]: theirs } });
    assert.ok(isRefusal(repointed), `re-pointing ${name}: ${repointed.status} ${JSON.stringify(repointed.body)}`);
    assert.deepEqual(await tableRows(table), before, `${name} unchanged`);
    const moved = await call("PATCH", hers, { token, body: { [column]: own } });
    assert.equal(moved.status, 204, `re-pointing ${name} at Ada's own row: ${JSON.stringify(moved.body)}`);

    const fresh = newRow(ada)[table];
    if (!fresh) continue;
    // Ada's one prefs row makes way for the inserted one.
    if (table === "user_template_prefs") await call("DELETE", hers, { token });
    const refused = await call("POST", `/rest/v1/${table}`, { token, body: { ...fresh, [column]: theirs } });
    assert.ok(isRefusal(refused), `insert of ${name}: ${refused.status} ${JSON.stringify(refused.body)}`);
    const taken = await call("POST", `/rest/v1/${table}`, { token, body: { ...fresh, [column]: own } });
    assert.equal(taken.status, 201, `insert of ${name} with Ada's own row: ${JSON.stringify(taken.body)}`);
  }
});

test("a delete takes the caller's rows only, in every table the caller may delete from", async () => {
  const { ada, bob } = await seedWorld();
  const token = ada.session.access_token;
  const tables = [
    "chat_messages",
    "chats",
    "note_calendar_events",
    "note_summaries",
    "note_labels",
    "recording_markers",
  ];
  tables.push("user_template_prefs", "summary_templates", "labels", "notes", "audio_files");
  for (const table of tables) {
    const bobs = (await tableRows(table)).filter((row) => row.user_id === bob.id);
    assert.ok(bobs.length > 0, `Bob has ${table}`);
    const answer = await call("DELETE", `/rest/v1/${table}?user_id=not.is.null`, { token });
    assert.equal(answer.status, 204, `${table}: ${JSON.stringify(answer.body)}`);
    const left = await tableRows(table);
    assert.deepEqual(
      left.filter((row) => row.user_id === ada.id),
      [],
      `Ada's ${table} deleted`,
    );
    assert.deepEqual(
      left.filter((row) => row.user_id === bob.id),
      bobs,
      `Bob's ${table} kept`,
    );
  }
});

const upload = (user, method, name, bytes, headers = {}) =>
  fetch(`${base}/storage/v1/object/audio/${name}`, {
    method,
    headers: {
      apikey: KEY,
      Authorization: `Bearer ${user.session.access_token}`,
      "Content-Type": "audio/ogg",
      ...headers,
    },
    body: bytes,
  });

const storedBytes = async (name) => {
  const answer = await fetch(`${base}/__test/storage/objects/audio/${name}`);
  return answer.status === 200 ? Buffer.from(await answer.arrayBuffer()).toString() : null;
};

test("nothing is written into or removed from another user's storage folder, directly or by a resumable upload", async () => {
  const { ada, bob } = await seedWorld();
  const bobs = `${bob.id}/n/recording.ogg`;
  assert.equal((await upload(bob, "POST", bobs, "Bob's")).status, 200);
  const cases = [
    ["a new object", "POST", `${bob.id}/n/new.ogg`, {}],
    ["an overwrite by upsert", "POST", bobs, { "x-upsert": "true" }],
    ["a replacement", "PUT", bobs, {}],
    ["a new object under a folder named like Bob's", "POST", `${bob.id}x/n/new.ogg`, {}],
  ];
  for (const [name, method, path, headers] of cases) {
    const answer = await upload(ada, method, path, "Ada's", headers);
    assert.ok(answer.status >= 400 && answer.status < 500, `${name}: ${answer.status} ${await answer.text()}`);
  }
  const removed = await fetch(`${base}/storage/v1/object/audio`, {
    method: "DELETE",
    headers: { apikey: KEY, Authorization: `Bearer ${ada.session.access_token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ prefixes: [bobs] }),
  });
  assert.deepEqual([removed.status, await removed.json()], [200, []], "a removal takes nothing of Bob's");
  assert.equal(await storedBytes(bobs), "Bob's");
  assert.equal(await storedBytes(`${bob.id}/n/new.ogg`), null);
  assert.equal(await storedBytes(`${bob.id}x/n/new.ogg`), null);

  const resumable = await fetch(`${base}/storage/v1/upload/resumable`, {
    method: "POST",
    headers: {
      apikey: KEY,
      Authorization: `Bearer ${ada.session.access_token}`,
      "Tus-Resumable": "1.0.0",
      "Upload-Length": "5",
      "Upload-Metadata": `bucketName ${btoa("audio")},objectName ${btoa(`${bob.id}/n/up.ogg`)},contentType ${btoa("audio/ogg")}`,
    },
  });
  assert.ok(resumable.status >= 400 && resumable.status < 500, `a resumable upload: ${resumable.status}`);

  // The same writes into her own folder go through.
  const own = `${ada.id}/n/recording.ogg`;
  assert.equal((await upload(ada, "POST", own, "Ada's")).status, 200);
  assert.equal((await upload(ada, "PUT", own, "Ada's again")).status, 200);
  assert.equal(await storedBytes(own), "Ada's again");
});
