// Benchmark of the notes workspace's reads: one user with 5,000 notes (three
// labels and a linked event each), the feed's first page with its embeds, a
// search keystroke's query, and the note page's row of a 3-hour meeting
// (3,000 transcript segments), each timed as the web UI asks over HTTP.
//   node bench/notes.bench.js [--rounds N]
import { availableParallelism } from "node:os";
import { createBackend } from "../src/app.js";
import { readSettings } from "../src/settings.js";
import { seedMeetingNotes } from "./seedNotes.js";

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
};
const rounds = option("--rounds", 21);
const NOTES = 5000;
const SEGMENTS = 3000;
const FEED_SELECT = "*,audio_files(*),note_calendar_events(calendar_events(title)),note_labels(labels(*))";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const settings = { ...readSettings({}), testControl: true };
const backend = await createBackend(settings);
try {
  const base = `http://127.0.0.1:${await backend.listen(0)}`;
  const seeded = await fetch(`${base}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ users: [{ email: "bench@example.test", session: true }] }),
  });
  const [user] = /** @type {any} */ (await seeded.json()).users;
  const { db } = backend.context;
  await db.query(
    "insert into public.labels (user_id, name, position) select $1, 'Label ' || i, i from generate_series(1, 12) i",
    [user.id],
  );
  await db.query(
    `insert into public.audio_files (user_id, storage_path, duration_sec) select $1::uuid, $1::text || '/' || i || '/recording.ogg', 1800 from generate_series(1, ${NOTES}) i`,
    [user.id],
  );
  await seedMeetingNotes(db, user.id, NOTES);
  await db.query(
    "insert into public.note_labels (note_id, label_id, user_id) select n.id, l.id, $1 from public.notes n cross join lateral (select id from public.labels order by random() limit 3) l",
    [user.id],
  );
  const utterances = Array.from({ length: SEGMENTS }, (_, i) => ({
    speaker: `Speaker ${(i % 4) + 1}`,
    start: i * 3.6,
    text: "A sentence or two of what was said at this point of the meeting.",
  }));
  const { rows } = await db.query("select id from public.notes order by recorded_at desc limit 1");
  const longNote = rows[0].id;
  await db.query("update public.notes set transcript_json = $2, transcript = $3 where id = $1", [
    longNote,
    JSON.stringify({ utterances }),
    utterances.map((u) => `${u.speaker}: ${u.text}`).join("\n"),
  ]);
  await db.query("analyze");

  const headers = { apikey: settings.publicKey, Authorization: `Bearer ${user.session.access_token}` };
  const timed = async (path) => {
    const start = performance.now();
    const answer = await fetch(`${base}/rest/v1/${path}`, { headers });
    await answer.arrayBuffer();
    if (answer.status !== 200) throw new Error(`${path}: ${answer.status}`);
    return performance.now() - start;
  };
  const feed = `notes?select=${FEED_SELECT}&user_id=eq.${user.id}&archived_at=is.null&order=recorded_at.desc.nullslast,created_at.desc&offset=0&limit=20`;
  const search = `notes?select=${FEED_SELECT}&user_id=eq.${user.id}&archived_at=is.null&title=ilike.*meeting%2042*&order=recorded_at.desc.nullslast,created_at.desc&limit=50`;
  const notePage = `notes?select=*,audio_files(*)&id=eq.${longNote}`;
  const figures = {
    "feed: first page of 20": [],
    "feed: a search keystroke (50 rows)": [],
    "note page: the note of 3,000 segments": [],
  };
  for (let round = -2; round < rounds; round++) {
    const times = [await timed(feed), await timed(search), await timed(notePage)];
    if (round >= 0) Object.values(figures).forEach((list, i) => list.push(times[i]));
  }
  console.log(`machine: ${availableParallelism()} cores (nproc); ${NOTES} notes, medians of ${rounds} rounds`);
  for (const [name, list] of Object.entries(figures)) console.log(`${name}: ${median(list).toFixed(1)} ms`);
} finally {
  await backend.close();
}
