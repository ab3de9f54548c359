// The data folder's database cluster (DIR/postgres): made on first use as a
// copy of a template cluster, started, and migrated to this code's schema.
// The template (initdb and every migration, once per server version,
// settings and migrations) lives in the user's cache folder, so that a new
// folder's server is ready in about a second.
import { createHash } from "node:crypto";
import { mkdir, readdir, rename, rm } from "node:fs/promises";
import { homedir } from "node:os";
import { join } from "node:path";
import { syncFolder } from "../durable.js";
import { exists } from "../exists.js";
import { connectOnce } from "./client.js";
import { knownMigrations, migrate, migrationsDigest } from "./migrations.js";
import { run } from "./run.js";
import {
  asServerAccount,
  initCluster,
  ownForServer,
  POSTGRES_BIN,
  SERVER_SETTINGS,
  startServer,
  syncCluster,
} from "./server.js";
import { removeLeftWork, workFolder } from "./template-work.js";

const connector = (socketDir) => async () => (await connectOnce(socketDir)).end();

/** Starts the server of the cluster in `dir`, ready for connections once it resolves. */
export const serveCluster = (dir) => startServer(dir, connector(dir));

async function withConnection(socketDir, fn) {
  const client = await connectOnce(socketDir);
  try {
    return await fn(client);
  } finally {
    await client.end();
  }
}

let serverVersion = null;

async function templatePath() {
  serverVersion ??= (await run(join(POSTGRES_BIN, "postgres"), ["--version"])).stdout.trim();
  const version = serverVersion;
  const key = createHash("sha256")
    .update(`${version.trim()}\0${JSON.stringify(SERVER_SETTINGS)}\0${await migrationsDigest()}`)
    .digest("hex")
    .slice(0, 24);
  const root = join(process.env.XDG_CACHE_HOME || join(homedir(), ".cache"), "nemba", "local-backend");
  return { root, template: join(root, `postgres-${key}`) };
}

/** The template cluster, made first if this cache has none for this code. */
async function ensureTemplate() {
  const { root, template } = await templatePath();
  await removeLeftWork(root);
  if (await exists(join(template, "PG_VERSION"))) return template;
  await mkdir(root, { recursive: true });
  const work = await workFolder(root);
  try {
    await ownForServer(work);
    const cluster = join(work, "cluster");
    await initCluster(cluster);
    const server = await serveCluster(cluster);
    try {
      const known = await knownMigrations();
      await withConnection(cluster, (client) => migrate(client, known));
    } finally {
      await server.stop();
    }
    // Another start may have made the same template meanwhile: either one serves.
    await rename(cluster, template).catch((error) => {
      if (error.code !== "ENOTEMPTY" && error.code !== "EEXIST") throw error;
    });
  } finally {
    await rm(work, { recursive: true, force: true });
  }
  return template;
}

/**
 * A new cluster at `target`, copied whole before it takes its name, so that
 * a cluster folder is never half made. `durable`: synced before the rename.
 */
async function makeCluster(target, durable) {
  const template = await ensureTemplate();
  const partial = `${target}.new`;
  await rm(partial, { recursive: true, force: true });
  // Copied by the server's account, so that every file and folder is its own from the start.
  await mkdir(partial, { mode: 0o700 });
  await ownForServer(partial);
  const [command, args] = asServerAccount("/bin/cp", ["-a", "--reflink=auto", `${template}/.`, partial]);
  await run(command, args);
  if (durable) await syncCluster(partial);
  await rename(partial, target);
  if (durable) await syncFolder(join(target, ".."));
}

/**
 * Starts the cluster of `dataDir` (making a new one when it has none) and
 * migrates it (`migrations`: the list to apply, else this code's own);
 * returns { server, socketDir, fresh }. A cluster folder that
 * holds no cluster is refused, never replaced.
 */
export async function openCluster(dataDir, { durable, migrations }) {
  const dir = join(dataDir, "postgres");
  const fresh = !(await exists(dir));
  if (fresh) await makeCluster(dir, durable);
  else if (!(await exists(join(dir, "PG_VERSION")))) {
    const entries = await readdir(dir).catch((error) => [error.code]);
    throw new Error(`${dir} holds no database (${entries.length} entries, no PG_VERSION)`);
  }
  // The cluster folder is the server's own (its owner, like any folder's, may not have reached the disk before a cut).
  await ownForServer(dir);
  const server = await serveCluster(dir);
  try {
    const known = migrations ?? (await knownMigrations());
    await withConnection(dir, (client) => migrate(client, known));
  } catch (error) {
    await server.stop();
    throw error;
  }
  return { server, socketDir: dir, fresh };
}
