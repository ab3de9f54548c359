// Prints every row of the PGlite database in the folder named by the only
// argument, one line per table: {"schema", "table", "rows": [row as JSON]}.
// A child process of the import, so that PGlite's memory never stays in the
// server's.
import { PGlite } from "@electric-sql/pglite";

const [folder] = process.argv.slice(2);
const pg = await PGlite.create(folder);
const { rows: tables } = await pg.query(`
  select n.nspname as schema, c.relname as table
    from pg_class c join pg_namespace n on n.oid = c.relnamespace
   where c.relkind = 'r' and n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast', 'realtime')
   order by 1, 2`);
const quote = (name) => `"${name.replaceAll('"', '""')}"`;
for (const { schema, table } of tables) {
  const { rows } = await pg.query(`select to_json(t)::text as row from ${quote(schema)}.${quote(table)} t`);
  process.stdout.write(`${JSON.stringify({ schema, table, rows: rows.map((r) => JSON.parse(r.row)) })}\n`);
}
await pg.close();
