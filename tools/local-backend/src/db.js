// The embedded PostgreSQL (PGlite) and the two ways into it: as the service
// itself (auth, functions, test control) or as the caller's role, where the
// row-level security policies decide what a request sees.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { cp, mkdir, mkdtemp, readFile, rename, rm, stat, writeFile } from "node:fs/promises";
import { homedir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { PGlite } from "@electric-sql/pglite";
import { POSTGRES_SETTINGS } from "./postgres-settings.js";

const schemaUrl = new URL("./schema.sql", import.meta.url);
const makerPath = fileURLToPath(new URL("./make-database.js", import.meta.url));
const pgliteVersion = JSON.parse(
  await readFile(new URL("../node_modules/@electric-sql/pglite/package.json", import.meta.url), "utf8"),
).version;
const run = promisify(execFile);

const sha256 = (text) => createHash("sha256").update(text).digest("hex");
const exists = (path) =>
  stat(path).then(
    () => true,
    () => false,
  );

/**
 * A new database with the schema in `target`. A new PGlite database is made
 * by a second Postgres instance (initdb) whose memory this process would keep
 * until a garbage collection that an idle server never runs, so a child
 * process makes it: once per schema and PGlite version, into a template in
 * the user's cache folder that every later start copies.
 */
async function makeDatabase(target, schemaVersion) {
  const root = join(process.env.XDG_CACHE_HOME || join(homedir(), ".cache"), "nemba", "local-backend");
  const template = join(
    root,
    `template-${sha256(`${schemaVersion} ${pgliteVersion} ${POSTGRES_SETTINGS}`).slice(0, 24)}`,
  );
  if (!(await exists(join(template, "PG_VERSION")))) {
    await mkdir(root, { recursive: true });
    const work = await mkdtemp(join(root, "making-"));
    try {
      await run(process.execPath, [makerPath, join(work, "pgdata")]);
      // Another start may have made the same template meanwhile: either one serves.
      await rename(join(work, "pgdata"), template).catch((error) => {
        if (error.code !== "ENOTEMPTY" && error.code !== "EEXIST") throw error;
      });
    } finally {
      await rm(work, { recursive: true, force: true });
    }
  }
  await cp(template, target, { recursive: true });
}

/**
 * Opens the database kept in dataDir, so that accounts and notes survive a
 * restart. A data folder made for another schema is started afresh: this is
 * a development stand-in, not a store to migrate.
 */
export async function openDatabase({ dataDir }) {
  const version = sha256(await readFile(schemaUrl, "utf8"));
  const pgData = join(dataDir, "pgdata");
  const versionFile = join(dataDir, "schema-version");
  const stored = (await readFile(versionFile, "utf8").catch(() => "")).trim();
  if (stored !== version) {
    if (stored) console.error("[local-backend] the schema changed: starting with an empty database");
    await rm(pgData, { recursive: true, force: true });
    await mkdir(dataDir, { recursive: true });
    await makeDatabase(pgData, version);
    await writeFile(versionFile, version);
  }
  const pg = await PGlite.create(pgData, { postgresqlconf: POSTGRES_SETTINGS });
  const db = {
    pg,
    query: (sql, params = []) => pg.query(sql, params),
    transaction: (fn) => pg.transaction(fn),
    /** Runs fn(tx) inside a transaction under the caller's role and user id. */
    asCaller(caller, fn) {
      return pg.transaction(async (tx) => {
        // One statement: setting "role" locally is SET LOCAL ROLE.
        await tx.query("select set_config('request.jwt.claim.sub', $1, true), set_config('role', $2, true)", [
          caller.userId ?? "",
          caller.userId ? "authenticated" : "anon",
        ]);
        return fn(tx);
      });
    },
    /** Empties every table of the public and auth schemas (and with them the users' storage rows). */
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
