// Prints every row of the user data (the auth, public and storage schemas) of
// the PGlite database in the folder named by the only argument, one line per
// table: {"schema", "table", "rows": [row as JSON]}, then {"tables": N} once
// all of it was read and found whole. A child process of the import, so that
// PGlite's memory never stays in the server's. The folder itself is never written.
//
// PGlite never synced, so a power cut can leave a table's file short: a scan
// of it then silently finds fewer rows. Each table is read by a scan of its
// file and counted again through its index (a separate file), and every
// reference must find the row it names; a table that does not add up stops
// the reading with an error.
import { cp, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PGlite } from "@electric-sql/pglite";

const USER_SCHEMAS = ["auth", "public", "storage"];

const [folder] = process.argv.slice(2);
const quote = (name) => `"${name.replaceAll('"', '""')}"`;

// PGlite writes into the folder it opens (its recovery, its checkpoint at the
// end): it opens a copy, so that the old folder stays as it was, read or refused.
const copy = await mkdtemp(join(tmpdir(), "nemba-pglite-import-"));
await cp(folder, copy, { recursive: true });
let pg = null;
async function countThroughIndex(name) {
  await pg.exec(
    "set enable_seqscan = off; set enable_bitmapscan = off; set enable_indexscan = on; set enable_indexonlyscan = on",
  );
  try {
    const { rows } = await pg.query(`select count(*)::int as n from ${name}`);
    return rows[0].n;
  } finally {
    await pg.exec("reset enable_seqscan; reset enable_bitmapscan; reset enable_indexscan; reset enable_indexonlyscan");
  }
}

/** The references whose rows are missing, as "schema.table (constraint)". */
async function brokenReferences() {
  const { rows: keys } = await pg.query(
    `select con.conname as name, format('%I.%I', cn.nspname, c.relname) as child, format('%I.%I', pn.nspname, p.relname) as parent,
            array(select format('%I', a.attname) from unnest(con.conkey) with ordinality k(n, o) join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.n order by k.o) as columns,
            array(select format('%I', a.attname) from unnest(con.confkey) with ordinality k(n, o) join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.n order by k.o) as targets
       from pg_constraint con
       join pg_class c on c.oid = con.conrelid join pg_namespace cn on cn.oid = c.relnamespace
       join pg_class p on p.oid = con.confrelid join pg_namespace pn on pn.oid = p.relnamespace
      where con.contype = 'f' and cn.nspname = any($1)`,
    [USER_SCHEMAS],
  );
  const broken = [];
  for (const key of keys) {
    const present = key.columns.map((column) => `c.${column} is not null`).join(" and ");
    const matches = key.columns.map((column, i) => `p.${key.targets[i]} = c.${column}`).join(" and ");
    const { rows } = await pg.query(
      `select exists (select 1 from ${key.child} c where ${present} and not exists (select 1 from ${key.parent} p where ${matches})) as broken`,
    );
    if (rows[0].broken) broken.push(`${key.child} (${key.name})`);
  }
  return broken;
}

try {
  pg = await PGlite.create(copy);
  const { rows: tables } = await pg.query(
    `select n.nspname as schema, c.relname as table, exists (select 1 from pg_index i where i.indrelid = c.oid) as indexed
       from pg_class c join pg_namespace n on n.oid = c.relnamespace
      where c.relkind = 'r' and n.nspname = any($1)
      order by 1, 2`,
    [USER_SCHEMAS],
  );
  for (const { schema, table, indexed } of tables) {
    const name = `${quote(schema)}.${quote(table)}`;
    const { rows } = await pg.query(`select to_json(t)::text as row from ${name} t`);
    if (indexed) {
      const counted = await countThroughIndex(name);
      if (counted !== rows.length) {
        throw new Error(
          `error: the table ${schema}.${table} is short: ${rows.length} rows in its file, ${counted} in its index`,
        );
      }
    }
    process.stdout.write(`${JSON.stringify({ schema, table, rows: rows.map((r) => JSON.parse(r.row)) })}\n`);
  }
  const broken = await brokenReferences();
  if (broken.length) throw new Error(`error: rows are missing that ${broken.join(", ")} refer to`);
  process.stdout.write(`${JSON.stringify({ tables: tables.length })}\n`);
} catch (error) {
  process.stderr.write(`${/^error/i.test(error.message) ? "" : "error: "}${error.message}\n`);
  process.exitCode = 1;
} finally {
  await pg?.close().catch(() => {});
  await rm(copy, { recursive: true, force: true });
}
