// Seeding shared by the benchmarks of the notes workspace (notes.bench.js here
// and tests/browser/bench/feed.bench.mjs): a note per audio file of the user's,
// newest first and three hours apart, each linked to a calendar event of its
// own on one Google connection.
/** Makes the notes of the user's `count` audio files (already inserted) and their events. */
export async function seedMeetingNotes(db, userId, count) {
  await db.query(
    "insert into public.calendar_connections (id, user_id, provider) values ('00000000-0000-4000-8000-000000000001', $1, 'google')",
    [userId],
  );
  await db.query(
    `insert into public.notes (user_id, title, status, audio_file_id, audio_file_ids, recorded_at)
     select $1, 'Meeting ' || row_number() over (), 'ready', id, array[id], now() - (row_number() over ()) * interval '3 hours' from public.audio_files`,
    [userId],
  );
  await db.query(
    `insert into public.calendar_events (calendar_connection_id, title, start_time, end_time)
     select '00000000-0000-4000-8000-000000000001', 'Event ' || i, now(), now() + interval '1 hour' from generate_series(1, ${Number(count)}) i`,
  );
  await db.query(
    `insert into public.note_calendar_events (note_id, calendar_event_id, user_id)
     select n.id, e.id, $1 from (select id, row_number() over () r from public.notes) n join (select id, row_number() over () r from public.calendar_events) e using (r)`,
    [userId],
  );
}
