// Change capture for the realtime feeds. A trigger on every table of schema
// "public" records each inserted, updated and deleted row in
// realtime.changes and wakes the feed with a notification, which Postgres
// delivers only when the writing transaction commits. So every write is seen
// whichever way it came (REST, functions, test seeding, plain SQL), and a
// rolled-back one never is.
const CHANNEL = "realtime_changes";

const SETUP = `
create schema if not exists realtime;
create table if not exists realtime.changes (
  id bigint generated always as identity primary key,
  table_name text not null,
  type text not null,
  record json,
  old_record json,
  commit_timestamp timestamptz not null default now()
);
-- Runs as its owner, so that writers need no rights on schema realtime.
create or replace function realtime.capture_change() returns trigger
  language plpgsql security definer set search_path = pg_catalog as $$
begin
  insert into realtime.changes (table_name, type, record, old_record)
  values (tg_table_name, tg_op,
          case when tg_op <> 'DELETE' then to_json(new) end,
          case when tg_op <> 'INSERT' then to_json(old) end);
  perform pg_notify('${CHANNEL}', '');
  return null;
end $$;
`;

/**
 * The tables a feed can follow: name → { name, columns: [{ name, type }],
 * primaryKey }, with Postgres's own type names ("uuid", "_text",
 * "timestamptz"), as the client library converts values by them.
 */
export async function loadFeedTables(db) {
  const { rows } = await db.query(`
    select c.relname as table_name, a.attname as column_name, t.typname as type_name,
           coalesce(a.attnum = any(i.indkey), false) as is_key
      from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
      join pg_type t on t.oid = a.atttypid
      left join pg_index i on i.indrelid = c.oid and i.indisprimary
     where n.nspname = 'public' and c.relkind = 'r'
     order by c.relname, a.attnum`);
  const tables = new Map();
  for (const row of rows) {
    if (!tables.has(row.table_name)) tables.set(row.table_name, { name: row.table_name, columns: [], primaryKey: [] });
    const table = tables.get(row.table_name);
    table.columns.push({ name: row.column_name, type: row.type_name });
    if (row.is_key) table.primaryKey.push(row.column_name);
  }
  return tables;
}

const quote = (name) => `"${String(name).replaceAll('"', '""')}"`;

/** Installs the log and a capture trigger on every table (again on each start: new tables get theirs). */
export async function installCapture(db, tables) {
  await db.pg.exec(SETUP);
  for (const name of tables.keys()) {
    await db.pg.exec(
      `create or replace trigger realtime_capture after insert or update or delete on public.${quote(name)} for each row execute function realtime.capture_change()`,
    );
  }
  // Changes of an earlier run have no subscriber left to receive them.
  await db.query("delete from realtime.changes");
}

/** The recorded changes in the order they were made. */
async function recordedChanges(db) {
  const { rows } = await db.query(
    "select id, table_name, type, record, old_record, commit_timestamp from realtime.changes order by id",
  );
  return rows.map((row) => ({
    ...row,
    id: Number(row.id),
    commit_timestamp: new Date(row.commit_timestamp).toISOString(),
  }));
}

// After a failed batch (the database restarting), the next try; the changes stay recorded meanwhile.
const RETRY_MS = 500;

/**
 * Calls onChanges(changes) with every batch of committed changes, one batch
 * at a time; a wake-up during a batch starts another once it is done. A
 * batch leaves the log only once delivered, so a failure delays it (it is
 * tried again) rather than losing it. Returns stop(), which resolves when
 * the batch under way has finished.
 */
export async function followChanges(db, onChanges) {
  let running = null;
  let again = false;
  let stopped = false;
  let retry = null;
  const run = async () => {
    do {
      again = false;
      try {
        const changes = await recordedChanges(db);
        if (changes.length) {
          await onChanges(changes);
          // By id: a change committed meanwhile, whatever its number, waits for the next batch.
          await db.query("delete from realtime.changes where id = any($1::bigint[])", [changes.map((c) => c.id)]);
        }
      } catch (error) {
        if (stopped) break;
        console.error("[local-backend] realtime delivery failed:", error?.message ?? error);
        clearTimeout(retry);
        retry = setTimeout(wake, RETRY_MS);
        break;
      }
    } while (again && !stopped);
    running = null;
  };
  function wake() {
    if (stopped) return;
    if (running) again = true;
    else running = run();
  }
  const unlisten = await db.pg.listen(CHANNEL, wake);
  return async function stop() {
    stopped = true;
    clearTimeout(retry);
    await unlisten();
    await running;
  };
}
