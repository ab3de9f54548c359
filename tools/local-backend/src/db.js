// The embedded PostgreSQL (PGlite) and the two ways into it: as the service
// itself (auth, functions, test control) or as the caller's role, where the
// row-level security policies decide what a request sees.
import { createHash } from "node:crypto";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { PGlite } from "@electric-sql/pglite";

const schemaUrl = new URL("./schema.sql", import.meta.url);

/**
 * Opens the database in memory, or in dataDir so that accounts and notes
 * survive a restart. A data folder made for another schema is started afresh:
 * this is a development stand-in, not a store to migrate.
 */
export async function openDatabase({ dataDir } = {}) {
  const schema = await readFile(schemaUrl, "utf8");
  const version = createHash("sha256").update(schema).digest("hex");
  let fresh = true;
  let pgData;
  if (dataDir) {
    pgData = join(dataDir, "pgdata");
    const versionFile = join(dataDir, "schema-version");
    const stored = await readFile(versionFile, "utf8").catch(() => "");
    if (stored.trim() === version) {
      fresh = false;
    } else {
      if (stored) console.error("[local-backend] the schema changed: starting with an empty database");
      await rm(pgData, { recursive: true, force: true });
    }
    await mkdir(dataDir, { recursive: true });
  }
  const pg = await PGlite.create(pgData);
  if (fresh) {
    await pg.exec(schema);
    if (dataDir) await writeFile(join(dataDir, "schema-version"), version);
  }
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
