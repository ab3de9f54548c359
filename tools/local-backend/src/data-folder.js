// Opens a data folder in the order its lock needs: the lock before anything
// in the folder is read or written, then the signing secret, the database
// and the stored objects' files, and last the start-up sweep, which only the
// database can tell what to keep.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { lockDataFolder } from "./data-lock.js";
import { openDatabase } from "./database/index.js";
import { makeFolder } from "./durable.js";
import { exists } from "./exists.js";
import { signingSecret } from "./signing-secret.js";
import { openFileStore } from "./storage/files.js";
import { namedFiles } from "./storage/objects.js";

/** A failure to start, told in one line (`line`) that names the data folder. */
function startError(line, fields = {}) {
  return Object.assign(new Error(line), { line, ...fields });
}

/** When an earlier version's folder was imported into this one (milliseconds; -Infinity: never). */
async function importedAt(db) {
  const { rows: present } = await db.query("select to_regclass('backend.imports') is not null as present");
  if (!present[0].present) return Number.NEGATIVE_INFINITY;
  const { rows } = await db.query("select extract(epoch from max(imported_at)) * 1000 as at from backend.imports");
  return rows[0].at === null ? Number.NEGATIVE_INFINITY : Number(rows[0].at);
}

/** Takes the folder's lock, or says in one line who holds it. */
async function takeLock(dataDir) {
  const lock = await lockDataFolder(dataDir);
  if (lock.refused) throw startError(`the data folder ${dataDir} is not used: ${lock.refused}`);
  if (!lock.release) {
    const where = lock.heldBy
      ? ` at ${lock.heldBy}`
      : lock.unreachable
        ? ` that serves ${lock.unreachable}, which does not answer here`
        : " (still starting)";
    throw startError(`the data folder ${dataDir} is in use by another local backend${where}`, { inUseBy: lock.heldBy });
  }
  return lock;
}

/**
 * Opens the data folder `given.dataDir`, which keeps the database and the
 * stored objects across runs; without one they live in a temporary folder
 * that close() removes. Returns the settings with the folder's signing
 * secret, the database, the files and the lock's served(address) and
 * watch(onLost).
 */
export async function openDataFolder(given) {
  const scratch = given.dataDir ? null : await mkdtemp(join(tmpdir(), "nemba-local-backend-"));
  const dataDir = given.dataDir ?? scratch;
  await makeFolder(dataDir);
  const lock = await takeLock(dataDir);
  // The start that imports an earlier version's folder (or finishes its import) sweeps no stored file.
  const importing = await exists(join(dataDir, "pgdata"));
  let db = null;
  let settings;
  let files;
  try {
    settings = {
      ...given,
      jwtSecret: await signingSecret({ configured: given.jwtSecret, dataDir: given.dataDir }),
    };
    db = await openDatabase({ dataDir, durable: !scratch, migrations: given.migrations });
    files = await openFileStore(join(dataDir, "storage"));
  } catch (error) {
    await db?.close();
    await lock.release();
    throw startError(`cannot open the data folder ${dataDir}: ${error.message}; it is left as it is`);
  }
  const kept = await files.sweepAtStart(await namedFiles(db), {
    keptBefore: importing ? Number.POSITIVE_INFINITY : await importedAt(db),
  });
  if (kept.length) {
    console.log(
      `[local-backend] kept ${kept.length} stored files in ${join(dataDir, "storage")} that no row names: more than a crash leaves, or written before the import of an earlier version's folder`,
    );
  }
  return {
    settings,
    db,
    files,
    /** Removes the stored files that no row names. */
    sweepFiles: async () => files.sweep(await namedFiles(db)),
    served: (address) => lock.served(address),
    watch: (onLost) => lock.watch(onLost),
    async close() {
      await db.close();
      await lock.release();
      if (scratch) await rm(scratch, { recursive: true, force: true });
    },
  };
}
