// The import of a data folder that the embedded PGlite database kept
// (DIR/pgdata with DIR/schema-version): every row of every table, in one
// transaction recorded in backend.imports, then the old database is moved
// aside to DIR/pglite-before-import, never deleted. A crash between the
// commit and the move is finished on the next start without a second copy.
import { spawn } from "node:child_process";
import { mkdir, rename, stat } from "node:fs/promises";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { syncFolder } from "../durable.js";

const readerPath = fileURLToPath(new URL("./read-pglite.js", import.meta.url));
const ASIDE = "pglite-before-import";

const exists = (path) =>
  stat(path).then(
    () => true,
    () => false,
  );
const quote = (name) => `"${name.replaceAll('"', '""')}"`;

/** Every table of the PGlite database in `folder`, read by a child process. */
function readPglite(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [readerPath, folder], { stdio: ["ignore", "pipe", "pipe"] });
    const tables = [];
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    createInterface({ input: child.stdout }).on("line", (line) => tables.push(JSON.parse(line)));
    child.once("error", reject);
    child.once("close", (code) => {
      if (code === 0) return resolve(tables);
      const line = stderr
        .split("\n")
        .map((l) => l.trim())
        .filter((l) => /error/i.test(l) && l.length < 300)
        .at(0);
      reject(new Error(`cannot read the PGlite database in ${folder}: ${line ?? `its reader exited with ${code}`}`));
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

async function copyRows(client, tables) {
  const columns = await writableColumns(client);
  let count = 0;
  // Rows arrive table by table: references and triggers (realtime capture,
  // timestamps) are not checked or fired while they are copied as they were.
  await client.query("set local session_replication_role = replica");
  for (const { schema, table, rows } of tables) {
    const target = columns.get(`${schema}.${table}`);
    if (!target || rows.length === 0) continue;
    const kept = target.filter((column) => Object.hasOwn(rows[0], column)).map(quote);
    const name = `${quote(schema)}.${quote(table)}`;
    const { rowCount } = await client.query(
      `insert into ${name} (${kept}) overriding system value
       select ${kept} from json_populate_recordset(null::${name}, $1::json) on conflict do nothing`,
      [JSON.stringify(rows)],
    );
    count += rowCount;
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
