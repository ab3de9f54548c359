// The schema moves by numbered migrations, migrations/NNN-name.sql, applied
// in order, each in its own transaction together with its record in
// backend.migrations. A database is never emptied to change its schema; one
// that a newer version of the backend migrated further is refused.
import { createHash } from "node:crypto";
import { readdir, readFile } from "node:fs/promises";

const FOLDER = new URL("./migrations/", import.meta.url);
const NAME = /^(\d{3})-[a-z0-9-]+\.sql$/;

const BOOKKEEPING = `
create schema if not exists backend;
create table if not exists backend.migrations (
  version integer primary key,
  name text not null,
  applied_at timestamptz not null default now()
);`;

/** The migrations this code knows, in order: [{ version, name, sql }]. */
export async function knownMigrations() {
  const names = (await readdir(FOLDER)).filter((name) => NAME.test(name)).sort();
  const list = [];
  for (const name of names) {
    list.push({ version: Number(NAME.exec(name)[1]), name, sql: await readFile(new URL(name, FOLDER), "utf8") });
  }
  return list;
}

/** A digest of every known migration, naming a template made with them all. */
export async function migrationsDigest() {
  const hash = createHash("sha256");
  for (const { name, sql } of await knownMigrations()) hash.update(`${name}\0${sql}\0`);
  return hash.digest("hex");
}

/**
 * Applies the migrations the database has not had, on the connection
 * `client`; returns the versions applied. A database that records a version
 * this code does not know is refused untouched.
 */
export async function migrate(client, known) {
  await client.query(BOOKKEEPING);
  const { rows } = await client.query("select version from backend.migrations");
  const applied = new Set(rows.map((row) => Number(row.version)));
  const newest = Math.max(0, ...applied);
  const latest = Math.max(0, ...known.map((m) => m.version));
  if (newest > latest)
    throw new Error(
      `its database is at migration ${newest}, newer than this backend knows (${latest}): start the newer version`,
    );
  const done = [];
  for (const migration of known) {
    if (applied.has(migration.version)) continue;
    await client.query("begin");
    try {
      await client.query(migration.sql);
      await client.query("insert into backend.migrations (version, name) values ($1, $2)", [
        migration.version,
        migration.name,
      ]);
      await client.query("commit");
    } catch (error) {
      await client.query("rollback");
      throw new Error(`migration ${migration.name} failed: ${error.message}`, { cause: error });
    }
    done.push(migration.version);
  }
  return done;
}
