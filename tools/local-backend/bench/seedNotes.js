// Seeding shared by the benchmarks of the notes workspace (notes.bench.js here
// and tests/browser/bench/feed*.bench.mjs): a note per audio file of the
// user's, newest first and three hours apart, each linked to a calendar event
// of its own on one Google connection of the user's.
/** Makes the notes of the user's `count` audio files (already inserted) and their events. */
export async function seedMeetingNotes(db, userId, count) {
  const {
    rows: [{ id: connection }],
  } = await db.query("insert into public.calendar_connections (user_id, provider) values ($1, 'google') returning id", [
    userId,
  ]);
  await db.query(
    `insert into public.notes (user_id, title, status, audio_file_id, audio_file_ids, recorded_at)
     select $1, 'Meeting ' || row_number() over (), 'ready', id, array[id], now() - (row_number() over ()) * interval '3 hours'
     from public.audio_files where user_id = $1`,
    [userId],
  );
  await db.query(
    `insert into public.calendar_events (calendar_connection_id, title, start_time, end_time)
     select $1, 'Event ' || i, now(), now() + interval '1 hour' from generate_series(1, ${Number(count)}) i`,
    [connection],
  );
  await db.query(
    `insert into public.note_calendar_events (note_id, calendar_event_id, user_id)
     select n.id, e.id, $1
     from (select id, row_number() over () r from public.notes where user_id = $1) n
     join (select id, row_number() over () r from public.calendar_events where calendar_connection_id = $2) e using (r)`,
    [userId, connection],
  );
}

/**
 * A feed user's `count` notes as the browser benchmarks have them: each with an audio file, two of twelve labels, a linked event and a task.
 * @public
 */
export async function seedFeedNotes(db, userId, count) {
  await db.query(
    "insert into public.labels (user_id, name, color, position) select $1, 'Label ' || i, (array['red','blue','green','teal'])[1 + i % 4], i from generate_series(0, 11) i",
    [userId],
  );
  await db.query(
    `insert into public.audio_files (user_id, storage_path, duration_sec) select $1::uuid, $1::text || '/' || i || '/recording.ogg', 1800 + i from generate_series(1, ${Number(count)}) i`,
    [userId],
  );
  await seedMeetingNotes(db, userId, count);
  await db.query(
    "insert into public.note_labels (note_id, label_id, user_id) select n.id, l.id, $1 from public.notes n cross join lateral (select id from public.labels where user_id = $1 and n.id is not null order by random() limit 2) l where n.user_id = $1",
    [userId],
  );
  await db.query(
    "insert into public.tasks (user_id, note_id, description, status) select $1, id, 'Follow up', (array['pending','completed'])[1 + (random() * 1)::int] from public.notes where user_id = $1",
    [userId],
  );
}
