// The way into src/database from the rest of the backend: the database of a
// data folder (a PostgreSQL server run as this process's child, the files
// beside this one) and the two ways into it: as the service itself (auth,
// functions, test control) or as the caller's role, where the row-level
// security policies decide what a request sees.
import { arrayTypes, connectOnce, openPool } from "./client.js";
import { openCluster, serveCluster } from "./cluster.js";
import { importPglite } from "./pglite-import.js";
import { superviseServer } from "./supervisor.js";

// Enough connections for the requests of a busy user; each costs the server a process.
const POOL_SIZE = 6;

/** A database server that cannot be kept running ends the backend: whoever started it learns so. */
function giveUp(line) {
  console.error(`[local-backend] ${line}`);
  process.exit(1);
}

/**
 * Opens the database kept in dataDir: its cluster is made on first use,
 * migrated to this code's schema, and given the rows of the PGlite database
 * an earlier version kept there (`migrations`: see openCluster). `durable`: the folder outlives this run, so
 * a new cluster is synced to the disk before it is used. Its server is
 * started again when it stops; `onGiveUp(line)` is called when that fails.
 */
export async function openDatabase({ dataDir, durable = true, migrations, onGiveUp = giveUp }) {
  const { server, socketDir } = await openCluster(dataDir, { durable, migrations });
  const serverState = { waitingForRoom: false };
  let pool;
  try {
    const client = await connectOnce(socketDir);
    let arrays;
    try {
      await importPglite(client, dataDir);
      arrays = await arrayTypes(client);
    } finally {
      await client.end();
    }
    pool = openPool(socketDir, POOL_SIZE, arrays, serverState);
  } catch (error) {
    await server.stop();
    throw error;
  }
  const supervisor = superviseServer(server, () => serveCluster(socketDir), onGiveUp, serverState);
  const db = {
    pg: { exec: pool.exec, listen: pool.listen },
    query: pool.query,
    transaction: pool.transaction,
    /** Runs fn(tx) inside a transaction under the caller's role and user id. */
    asCaller(caller, fn) {
      return pool.transaction(async (tx) => {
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
      const { rows } = await pool.query(
        `select format('%I.%I', schemaname, tablename) as name from pg_tables where schemaname in ('public', 'auth')`,
      );
      if (rows.length) await pool.exec(`truncate ${rows.map((r) => r.name).join(", ")} cascade`);
    },
    async close() {
      await pool.close();
      await supervisor.stop();
    },
  };
  return db;
}
