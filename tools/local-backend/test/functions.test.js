// The note functions: processing and retranscription, summaries, merging and
// speakers, each on real rows, with their scripted answers and results.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { NO_MODEL_SUMMARY } from "../src/functions/summaries.js";
import { call, id, script, seedUsers, until, useBackend } from "./harness.js";

useBackend();

const MEETING_NOTES = id(2);
const ids = {
  audio: id(201),
  audio2: id(202),
  note: id(211),
  second: id(212),
  merged: id(213),
  bare: id(214),
  bobsNote: id(215),
  bobsTemplate: id(221),
};

let ada;
let bob;
const as = (user) => ({ token: user.session.access_token });
const invoke = (name, body, user = ada, method = "POST") =>
  call(method, `/functions/v1/${name}`, { ...as(user), body });
const row = async (table, rowId) => (await call("GET", `/__test/tables/${table}`)).body.find((r) => r.id === rowId);
const rowsOf = async (table, noteId) =>
  (await call("GET", `/__test/tables/${table}`)).body.filter((r) => r.note_id === noteId);

const settled = (noteId) =>
  until(`note ${noteId} to settle`, async () => (await row("notes", noteId)).status !== "processing");

beforeEach(async () => {
  await call("POST", "/__test/reset");
  await call("POST", "/__test/config", { body: { processingDelayMs: 50 } });
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  const utterances = (...texts) => ({ utterances: texts.map(([speaker, start, text]) => ({ speaker, start, text })) });
  await call("POST", "/__test/seed", {
    body: {
      rows: {
        audio_files: [
          { id: ids.audio, user_id: ada.id, storage_path: `${ada.id}/1/recording.ogg`, duration_sec: 60 },
          { id: ids.audio2, user_id: ada.id, storage_path: `${ada.id}/2/recording.ogg`, duration_sec: 30 },
        ],
        notes: [
          {
            id: ids.note,
            user_id: ada.id,
            title: "Kick-off",
            status: "ready",
            audio_file_id: ids.audio,
            audio_file_ids: [ids.audio],
            recorded_at: "2026-04-01T09:00:00Z",
            transcript: "A: Hello\nB: Hi",
            transcript_json: utterances(["A", 0, "Hello"], ["B", 5, "Hi"]),
            speaker_labels: { A: "Ada", B__1: "Bo" },
          },
          {
            id: ids.second,
            user_id: ada.id,
            title: "Follow-up",
            status: "ready",
            audio_file_id: ids.audio2,
            audio_file_ids: [ids.audio2],
            recorded_at: "2026-04-02T09:00:00Z",
            transcript: "A: Again",
            transcript_json: utterances(["A", 2, "Again"]),
          },
          {
            id: ids.merged,
            user_id: ada.id,
            status: "ready",
            audio_file_id: ids.audio,
            audio_file_ids: [ids.audio, ids.audio2],
          },
          { id: ids.bare, user_id: ada.id, status: "pending" },
          { id: ids.bobsNote, user_id: bob.id, status: "ready" },
        ],
        recording_markers: [
          { note_id: ids.second, user_id: ada.id, timestamp_sec: 10, type: "tag", label: "Highlight" },
        ],
        summary_templates: [{ id: ids.bobsTemplate, user_id: bob.id, name: "Bob's" }],
        note_summaries: [
          { note_id: ids.note, user_id: ada.id, template_id: MEETING_NOTES, title: "Old", content: "old" },
        ],
      },
    },
  });
});

describe("process-note", () => {
  test("processes a note through processing to ready: nothing found unless a script says what recognition found", async () => {
    // Long enough to read the row in between on a loaded machine.
    await script({ function: "process-note", noteId: ids.note, delayMs: 1000 });
    const started = await invoke("process-note", { noteId: ids.note });
    assert.deepEqual([started.status, started.body.status], [200, "processing"]);
    assert.equal((await row("notes", ids.note)).status, "processing");
    await settled(ids.note);
    const plain = await row("notes", ids.note);
    assert.deepEqual(
      [plain.status, plain.transcript],
      ["ready", "A: Hello\nB: Hi"],
      "processing without results keeps what the note has",
    );

    await script({
      function: "process-note",
      noteId: ids.note,
      transcript: [
        { speaker: "Speaker 1", start: 0, text: "Welcome" },
        { speaker: "Speaker 2", start: 3.5, text: "Thanks" },
      ],
      summary: { title: "Recap", content: "## Decisions\n- ship" },
      tasks: [{ description: "Send the notes", urgency: "high" }],
    });
    assert.equal((await invoke("process-note", { noteId: ids.note, force_retranscribe: true })).status, 200);
    await settled(ids.note);
    const redone = await row("notes", ids.note);
    assert.equal(redone.status, "ready");
    assert.equal(redone.transcript, "Speaker 1: Welcome\nSpeaker 2: Thanks");
    assert.deepEqual(
      redone.transcript_json.utterances.map((u) => [u.speaker, u.start]),
      [
        ["Speaker 1", 0],
        ["Speaker 2", 3.5],
      ],
    );
    assert.deepEqual(redone.speaker_labels, {}, "names of the old speakers do not carry over");
    assert.deepEqual(
      (await rowsOf("note_summaries", ids.note)).map((s) => [s.title, s.content]),
      [["Recap", "## Decisions\n- ship"]],
      "the old summary is replaced",
    );
    assert.deepEqual(
      (await rowsOf("tasks", ids.note)).map((t) => [t.description, t.urgency, t.status]),
      [["Send the notes", "high", "pending"]],
    );

    assert.equal((await invoke("process-note", { noteId: ids.note, force_retranscribe: true })).status, 200);
    await settled(ids.note);
    const empty = await row("notes", ids.note);
    assert.deepEqual(
      [empty.transcript, empty.transcript_json, (await rowsOf("note_summaries", ids.note)).length],
      [null, null, 0],
      "no speech found replaces the transcript with none",
    );
  });

  test("refusals, a scripted answer and a scripted failure of the backend", async () => {
    const cases = [
      ["another user's note", { noteId: ids.bobsNote }, 404],
      ["a note that does not exist", { noteId: id(999) }, 404],
      ["no note id", {}, 400],
      ["a note without audio", { noteId: ids.bare }, 400],
      ["retranscribing a merged note", { noteId: ids.merged, force_retranscribe: true }, 400],
    ];
    for (const [what, body, status] of cases) assert.equal((await invoke("process-note", body)).status, status, what);
    assert.equal(
      (await call("POST", "/functions/v1/process-note", { body: { noteId: ids.note } })).status,
      401,
      "no session",
    );

    // A long delay keeps the first run going whatever the machine's load; the next reset drops it.
    await script({ function: "process-note", noteId: ids.second, delayMs: 60_000 });
    assert.equal((await invoke("process-note", { noteId: ids.second })).status, 200);
    const twice = await invoke("process-note", { noteId: ids.second });
    assert.deepEqual([twice.status, twice.body.error], [409, "The note is already being processed"]);

    await script({ function: "process-note", status: 503, body: { error: "transcription is down" } });
    const refused = await invoke("process-note", { noteId: ids.note });
    assert.deepEqual([refused.status, refused.body], [503, { error: "transcription is down" }]);
    assert.equal((await row("notes", ids.note)).status, "ready", "a scripted answer changes nothing");

    await script({ function: "process-note", outcome: "failed" });
    await invoke("process-note", { noteId: ids.merged });
    await settled(ids.merged);
    assert.equal((await row("notes", ids.merged)).status, "failed");

    // Results that cannot be written (a template that does not exist) fail the note; nothing half written stays.
    await script({
      function: "process-note",
      summary: { content: "x", templateId: id(998) },
      tasks: [{ description: "Kept?" }],
    });
    await invoke("process-note", { noteId: ids.merged });
    await settled(ids.merged);
    assert.equal((await row("notes", ids.merged)).status, "failed");
    assert.deepEqual(await rowsOf("tasks", ids.merged), []);
  });
});

describe("generate-summary", () => {
  test("writes a summary with the template and readies the note that waited on it", async () => {
    await call("PATCH", `/rest/v1/notes?id=eq.${ids.second}`, { ...as(ada), body: { status: "processing" } });
    const first = await invoke("generate-summary", { noteId: ids.second, templateId: MEETING_NOTES });
    assert.equal(first.status, 200);
    assert.deepEqual(
      [first.body.summary.title, first.body.summary.content, first.body.summary.template_id],
      ["Meeting Notes", NO_MODEL_SUMMARY, MEETING_NOTES],
    );
    assert.equal((await row("notes", ids.second)).status, "ready");

    await script({ function: "generate-summary", summary: { title: "Follow-up recap", content: "**Done**" } });
    await invoke("generate-summary", { noteId: ids.second, templateId: MEETING_NOTES });
    const listed = await call(
      "GET",
      `/rest/v1/note_summaries?select=title,content,summary_templates(id,name)&note_id=eq.${ids.second}&order=created_at`,
      as(ada),
    );
    assert.deepEqual(
      listed.body.map((s) => [s.title, s.summary_templates.name]),
      [
        ["Meeting Notes", "Meeting Notes"],
        ["Follow-up recap", "Meeting Notes"],
      ],
    );
  });

  test("refuses another user's note or template; a scripted failure still readies the note", async () => {
    const cases = [
      ["another user's note", { noteId: ids.bobsNote, templateId: MEETING_NOTES }, 404],
      ["another user's template", { noteId: ids.second, templateId: ids.bobsTemplate }, 404],
      ["no template", { noteId: ids.second }, 400],
    ];
    for (const [what, body, status] of cases)
      assert.equal((await invoke("generate-summary", body)).status, status, what);
    await call("PATCH", `/rest/v1/notes?id=eq.${ids.second}`, { ...as(ada), body: { status: "processing" } });
    await script({ function: "generate-summary", status: 500, body: { error: "model overloaded" } });
    const failed = await invoke("generate-summary", { noteId: ids.second, templateId: MEETING_NOTES });
    assert.deepEqual([failed.status, failed.body.error], [500, "model overloaded"]);
    assert.equal((await row("notes", ids.second)).status, "ready");
    assert.equal((await rowsOf("note_summaries", ids.second)).length, 0);
  });
});

describe("merge-notes", () => {
  test("makes one new ready note of the recordings, transcripts, names and markers, in the given order", async () => {
    const merged = await invoke("merge-notes", { noteIds: [ids.note, ids.second] });
    assert.equal(merged.status, 200);
    const note = await row("notes", merged.body.noteId);
    assert.equal(note.title, "Kick-off + Follow-up");
    assert.equal(note.status, "ready");
    assert.deepEqual([note.audio_file_id, note.audio_file_ids], [ids.audio, [ids.audio, ids.audio2]]);
    assert.equal(Date.parse(note.recorded_at), Date.parse("2026-04-01T09:00:00Z"));
    assert.equal(note.transcript, "A: Hello\nB: Hi\n\nA: Again");
    assert.deepEqual(
      note.transcript_json.utterances.map((u) => [u.speaker, u.start, u.text]),
      [
        ["A", 0, "Hello"],
        ["B", 5, "Hi"],
        ["A", 62, "Again"],
      ],
    );
    assert.deepEqual(note.speaker_labels, { A__0: "Ada", B__1: "Bo" }, "each utterance keeps the name it showed");
    assert.deepEqual(
      (await rowsOf("recording_markers", note.id)).map((m) => [m.timestamp_sec, m.label]),
      [[70, "Highlight"]],
    );
    assert.equal((await row("notes", ids.note)).archived_at, null, "the originals stay as they were");
  });

  test("refuses fewer than 2 or more than 10 notes, notes not ready, another user's note; a scripted failure", async () => {
    const many = Array.from({ length: 11 }, (_, i) => id(300 + i));
    const cases = [
      ["one note", [ids.note], 400],
      ["eleven notes", many, 400],
      ["a repeated note", [ids.note, ids.note], 400],
      ["a note not ready", [ids.note, ids.bare], 400],
      ["another user's note", [ids.note, ids.bobsNote], 404],
      ["no list", undefined, 400],
    ];
    for (const [what, noteIds, status] of cases)
      assert.equal((await invoke("merge-notes", { noteIds })).status, status, what);
    await script({ function: "merge-notes", status: 500, body: { error: "merge failed" } });
    assert.equal((await invoke("merge-notes", { noteIds: [ids.note, ids.second] })).status, 500);
    assert.equal((await call("GET", "/__test/tables/notes")).body.length, 5, "no note was made");
  });
});

describe("speakers", () => {
  test("naming a speaker finds or makes the profile of that name and counts its notes; GET lists the caller's", async () => {
    const named = await invoke("speakers", { note_id: ids.note, raw_label: "A", display_name: " Ada Lovelace " });
    assert.deepEqual(
      [named.status, named.body.profile.display_name, named.body.profile.match_count],
      [200, "Ada Lovelace", 1],
    );
    await invoke("speakers", { note_id: ids.second, raw_label: "A", display_name: "ada lovelace" });
    await invoke("speakers", { note_id: ids.note, raw_label: "B", display_name: "Bo" });
    await invoke("speakers", { note_id: ids.bobsNote, raw_label: "X", display_name: "Bob" }, bob);
    const listed = await invoke("speakers", undefined, ada, "GET");
    assert.deepEqual(
      listed.body.map((p) => [p.display_name, p.match_count]),
      [
        ["Ada Lovelace", 2],
        ["Bo", 1],
      ],
    );
    assert.deepEqual(Object.keys(listed.body[0]).sort(), ["display_name", "id", "match_count"]);

    await invoke("speakers", { note_id: ids.second, raw_label: "A", display_name: "Bo" });
    const moved = await invoke("speakers", undefined, ada, "GET");
    assert.deepEqual(
      moved.body.map((p) => [p.display_name, p.match_count]),
      [
        ["Bo", 2],
        ["Ada Lovelace", 1],
      ],
      "renaming moves the count",
    );
  });

  test("refuses another user's note and blank names; a scripted failure", async () => {
    const cases = [
      ["another user's note", { note_id: ids.bobsNote, raw_label: "X", display_name: "Mine" }, 404],
      ["a blank name", { note_id: ids.note, raw_label: "A", display_name: "  " }, 400],
      ["no raw label", { note_id: ids.note, display_name: "Ada" }, 400],
    ];
    for (const [what, body, status] of cases) assert.equal((await invoke("speakers", body)).status, status, what);
    await script({ function: "speakers", status: 502, body: { error: "voice service down" } });
    assert.equal((await invoke("speakers", undefined, ada, "GET")).status, 502);
    assert.equal((await call("GET", "/__test/tables/speaker_profiles")).body.length, 0);
  });
});

test("scripts are checked when they are given", async () => {
  const cases = [
    { function: "no-such-function" },
    { function: "process-note", transcript: [{ speaker: "A", text: "no start" }] },
    { function: "process-note", status: 500, transcript: [] },
    { function: "generate-summary", tasks: [] },
    { function: "process-note", outcome: "maybe" },
  ];
  for (const body of cases)
    assert.equal((await call("POST", "/__test/script", { body })).status, 400, JSON.stringify(body));
});
