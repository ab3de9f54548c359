// The embedded PostgreSQL (PGlite) and the two ways into it: as the service
// itself (auth, functions, test control) or as the caller's role, where the
// row-level security policies decide what a request sees.
import { readFile } from "node:fs/promises";
import { PGlite } from "@electric-sql/pglite";

const schemaUrl = new URL("./schema.sql", import.meta.url);

export async function openDatabase() {
  const schema = await readFile(schemaUrl, "utf8");
  const pg = await PGlite.create();
  await pg.exec(schema);
  const db = {
    pg,
    query: (sql, params = []) => pg.query(sql, params),
    transaction: (fn) => pg.transaction(fn),
    /** Runs fn(tx) inside a transaction under the caller's role and user id. */
    asCaller(caller, fn) {
      return pg.transaction(async (tx) => {
        await tx.query("select set_config('request.jwt.claim.sub', $1, true)", [caller.userId ?? ""]);
        await tx.exec(caller.userId ? "set local role authenticated" : "set local role anon");
        return fn(tx);
      });
    },
    /** Empties every table of the public and auth schemas. */
    async truncateAll() {
      const { rows } = await pg.query(
        `select format('%I.%I', schemaname, tablename) as name from pg_tables where schemaname in ('public', 'auth')`,
      );
      if (rows.length) await pg.exec(`truncate ${rows.map((r) => r.name).join(", ")} cascade`);
    },
    close: () => pg.close(),
  };
  return db;
}
