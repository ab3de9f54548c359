// The import of a data folder that the embedded PGlite database kept
// (DIR/pgdata with DIR/schema-version): every row of the user data's tables,
// read whole or not at all, in one transaction recorded in backend.imports,
// then the old database is moved aside to DIR/pglite-before-import, never
// deleted. A folder that cannot be read whole is refused and nothing is
// marked done. A crash between the commit and the move is finished on the
// next start without a second copy.
import { spawn } from "node:child_process";
import { mkdir, rename } from "node:fs/promises";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { normalEmail } from "../addresses.js";
import { syncFolder } from "../durable.js";
import { exists } from "../exists.js";

const readerPath = fileURLToPath(new URL("./read-pglite.js", import.meta.url));
const ASIDE = "pglite-before-import";

const quote = (name) => `"${name.replaceAll('"', '""')}"`;

/** Every table of the PGlite database in `folder`, read whole by a child process. */
function readPglite(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [readerPath, folder], { stdio: ["ignore", "pipe", "pipe"] });
    const tables = [];
    let whole = false;
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    const lines = createInterface({ input: child.stdout });
    let cut = false;
    lines.on("line", (line) => {
      let read;
      try {
        read = JSON.parse(line);
      } catch {
        cut = true;
        return;
      }
      if (read.tables === undefined) tables.push(read);
      else whole = read.tables === tables.length;
    });
    child.once("error", reject);
    // Both the exit and the last line of the output.
    Promise.all([
      new Promise((done) => child.once("close", (code, signal) => done(code ?? signal))),
      new Promise((done) => lines.once("close", done)),
    ]).then(([code]) => {
      if (code === 0 && whole && !cut) return resolve(tables);
      const line = stderr
        .split("\n")
        .map((l) => l.trim())
        .filter((l) => /error/i.test(l) && l.length < 300)
        .at(0)
        ?.replace(/^error:\s*/i, "");
      const why = line ?? (code === 0 ? "its reader stopped before the end" : `its reader exited with ${code}`);
      reject(new Error(`cannot read the PGlite database in ${folder} whole: ${why}`));
    });
  });
}

const BOOKKEEPING = `
create table if not exists backend.imports (
  source text primary key,
  imported_at timestamptz not null default now(),
  row_count integer not null
);`;

/** The columns a row can be written to, per "schema.table", in the new database. */
async function writableColumns(client) {
  const { rows } = await client.query(`
    select n.nspname as schema, c.relname as table, a.attname as column
      from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped and a.attgenerated = ''
     where c.relkind = 'r'`);
  const columns = new Map();
  for (const row of rows) {
    const key = `${row.schema}.${row.table}`;
    if (!columns.has(key)) columns.set(key, []);
    columns.get(key).push(row.column);
  }
  return columns;
}

// Addresses as this backend stores them, so that an imported account signs in and is found by its address.
const NORMALISE = {
  "auth.users": (row) => ({ ...row, email: normalEmail(row.email) }),
  "public.note_shares": (row) => ({ ...row, invited_emails: (row.invited_emails ?? []).map(normalEmail) }),
};

async function primaryKey(client, name) {
  const { rows } = await client.query(
    `select format('%I', a.attname) as column
       from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)
      where i.indrelid = $1::regclass and i.indisprimary`,
    [name],
  );
  return rows.map((row) => row.column);
}

async function copyRows(client, tables) {
  const columns = await writableColumns(client);
  let count = 0;
  // Rows arrive table by table: references and triggers (realtime capture,
  // timestamps) are not checked or fired while they are copied as they were.
  await client.query("set local session_replication_role = replica");
  for (const { schema, table, rows: read } of tables) {
    const target = columns.get(`${schema}.${table}`);
    if (!target || read.length === 0) continue;
    const rows = read.map(NORMALISE[`${schema}.${table}`] ?? ((row) => row));
    const kept = target.filter((column) => Object.hasOwn(rows[0], column)).map(quote);
    const name = `${quote(schema)}.${quote(table)}`;
    const json = JSON.stringify(rows);
    const { rowCount } = await client.query(
      `insert into ${name} (${kept}) overriding system value
       select ${kept} from json_populate_recordset(null::${name}, $1::json) on conflict do nothing`,
      [json],
    );
    count += rowCount;
    // A row left out by a conflict must be one this database already has (a built-in template, a bucket).
    const key = rowCount < rows.length ? await primaryKey(client, name) : [];
    if (key.length) {
      const { rows: left } = await client.query(
        `select count(*)::int as n from json_populate_recordset(null::${name}, $1::json) r
          where not exists (select 1 from ${name} t where ${key.map((c) => `t.${c} = r.${c}`).join(" and ")})`,
        [json],
      );
      if (left[0].n) throw new Error(`${left[0].n} rows of ${schema}.${table} clash with others`);
    }
    const { rows: counted } = await client.query(
      `select column_name as column from information_schema.columns
        where table_schema = $1 and table_name = $2 and (is_identity = 'YES' or column_default like 'nextval(%')`,
      [schema, table],
    );
    for (const { column } of counted) {
      await client.query(
        `select setval(pg_get_serial_sequence($1, $2), greatest((select max(${quote(column)}) from ${name}), 1))`,
        [name, column],
      );
    }
  }
  return count;
}

async function moveAside(dataDir) {
  const aside = join(dataDir, ASIDE);
  await mkdir(aside, { recursive: true });
  for (const name of ["pgdata", "schema-version"]) {
    if (await exists(join(dataDir, name))) await rename(join(dataDir, name), join(aside, name));
  }
  await syncFolder(aside);
  await syncFolder(dataDir);
  return aside;
}

/** Imports DIR/pgdata when the folder has one; returns the rows copied, or null. */
export async function importPglite(client, dataDir) {
  const folder = join(dataDir, "pgdata");
  if (!(await exists(folder))) return null;
  await client.query(BOOKKEEPING);
  const { rows } = await client.query("select row_count from backend.imports where source = 'pgdata'");
  if (rows.length) {
    await moveAside(dataDir);
    return null;
  }
  const tables = await readPglite(folder);
  await client.query("begin");
  let count;
  try {
    count = await copyRows(client, tables);
    await client.query("insert into backend.imports (source, row_count) values ('pgdata', $1)", [count]);
    await client.query("commit");
  } catch (error) {
    await client.query("rollback");
    throw new Error(`cannot import the PGlite database in ${folder}: ${error.message}`, { cause: error });
  }
  const aside = await moveAside(dataDir);
  console.log(`[local-backend] imported ${count} rows from ${folder}; the old database is kept in ${aside}`);
  return count;
}
