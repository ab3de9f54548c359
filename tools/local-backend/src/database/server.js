// The PostgreSQL server of a data folder, run as this process's child: its
// cluster in DIR/postgres, its socket inside that folder and no TCP
// listener. PostgreSQL refuses to run as root, so under root the server runs
// as the "postgres" account, owns only its cluster folder, and keeps the
// right to pass through folders (a data folder under /root is closed to
// other accounts). The server gets SIGINT (a fast, clean shutdown) when this
// process dies, however it dies; a stop that hangs is made harder
// (SIGQUIT, then SIGKILL).
import { spawn } from "node:child_process";
import { chown, statfs } from "node:fs/promises";
import { join } from "node:path";
import { DISK_FULL_MESSAGE } from "../disk-full.js";
import { clearLeftoverServer } from "./leftover-server.js";
import { run } from "./run.js";
import { stopProcess } from "./stop-process.js";

export const POSTGRES_BIN = process.env.NEMBA_POSTGRES_BIN || "/usr/lib/postgresql/15/bin";
const POSTGRES_USER = "postgres";
// Linux keeps at most 107 bytes of a socket's path.
const SOCKET_PATH_BYTES = 107;
const READY_MS = 60_000;
// Time for each signal of a stop before the next, harder one.
const STOP_STEP_MS = 10_000;
// A server cannot start without room for a new WAL segment.
const START_ROOM_BYTES = 16 * 1024 * 1024;

// Every commit reaches the disk before it is acknowledged; the small buffer
// pool and few connections keep the server's resident memory low.
export const SERVER_SETTINGS = {
  listen_addresses: "",
  fsync: "on",
  synchronous_commit: "on",
  full_page_writes: "on",
  shared_buffers: "16MB",
  max_connections: "20",
  max_wal_senders: "0",
  wal_level: "minimal",
  huge_pages: "off",
  TimeZone: "UTC",
  log_min_messages: "fatal",
  log_min_error_statement: "panic",
  unix_socket_permissions: "0700",
};

const asRoot = () => process.getuid?.() === 0;

/**
 * The argument vector that runs `program` as the server's account, dying with this process.
 * @returns {[string, string[]]}
 */
export function asServerAccount(program, args) {
  const drop = asRoot()
    ? [
        `--reuid=${POSTGRES_USER}`,
        `--regid=${POSTGRES_USER}`,
        "--init-groups",
        "--inh-caps=+dac_read_search",
        "--ambient-caps=+dac_read_search",
      ]
    : [];
  return ["setpriv", [...drop, "--pdeathsig=SIGINT", "--", program, ...args]];
}

/** Gives a new cluster folder to the server's account (under root). */
export async function ownForServer(path) {
  if (!asRoot()) return;
  const { stdout } = await run("id", ["-u", POSTGRES_USER]);
  const { stdout: gid } = await run("id", ["-g", POSTGRES_USER]);
  await chown(path, Number(stdout), Number(gid));
}

/** A new cluster in `dir` (an empty folder the server's account owns). */
export async function initCluster(dir) {
  const [command, args] = asServerAccount(join(POSTGRES_BIN, "initdb"), [
    "-D",
    dir,
    "-U",
    "postgres",
    "--auth=trust",
    "--encoding=UTF8",
    "--locale=C",
    "--no-instructions",
  ]);
  await run(command, args);
}

/** Makes every file of the cluster in `dir` durable (a copied cluster is not). */
export async function syncCluster(dir) {
  const [command, args] = asServerAccount(join(POSTGRES_BIN, "initdb"), ["--sync-only", "-D", dir]);
  await run(command, args);
}

// The words for a disk without room, within a line that names the folder.
const NO_ROOM = DISK_FULL_MESSAGE.replace(/^./, (first) => first.toLowerCase());

/** A start refused for want of room: `noRoom` tells it from the server's other failures. */
const noRoom = (message) => Object.assign(new Error(message), { noRoom: true });

/** Refuses a start that the disk has no room for, in words the user can act on. */
async function requireRoom(dir) {
  const { bavail, bsize } = await statfs(dir);
  const free = bavail * bsize;
  if (free < START_ROOM_BYTES)
    throw noRoom(
      `${NO_ROOM} (${(free / 2 ** 20).toFixed(1)} MB free; the database needs ${START_ROOM_BYTES / 2 ** 20} MB to start)`,
    );
}

/** Tries a connection on the socket until the server answers queries. */
async function waitUntilReady(connect, exited) {
  for (const started = Date.now(); Date.now() - started < READY_MS; ) {
    if (exited.done) return false;
    try {
      await connect();
      return true;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
  return false;
}

/**
 * Starts the server on the cluster in `dir`; `connect()` is tried until it
 * succeeds. Returns { socketDir, stop(), onExit(fn) }; a server that cannot
 * start is an error carrying its last log lines.
 */
export async function startServer(dir, connect) {
  if (Buffer.byteLength(join(dir, ".s.PGSQL.5432")) > SOCKET_PATH_BYTES)
    throw new Error(`the path of ${dir} is too long for the database's socket`);
  await clearLeftoverServer(dir);
  await requireRoom(dir);
  const settings = { ...SERVER_SETTINGS, unix_socket_directories: dir };
  const options = Object.entries(settings).flatMap(([name, value]) => ["-c", `${name}=${value}`]);
  const [command, args] = asServerAccount(join(POSTGRES_BIN, "postgres"), ["-D", dir, ...options]);
  // Its own session: a terminal's Ctrl-C reaches this process, which then stops the server in order.
  const child = spawn(command, args, { stdio: ["ignore", "ignore", "pipe"], detached: true });
  const log = [];
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => {
    log.push(...text.split("\n").filter(Boolean));
    log.splice(0, Math.max(0, log.length - 20));
  });
  const exited = { done: false, how: null };
  const exitListeners = [];
  const whenExited = new Promise((resolve) => {
    child.once("exit", (code, signal) => {
      exited.done = true;
      exited.how = { code, signal, log };
      resolve();
      for (const listener of exitListeners) listener(exited.how);
    });
    child.once("error", (error) => {
      log.push(error.message);
      exited.done = true;
      resolve();
    });
  });
  if (!(await waitUntilReady(connect, exited))) {
    if (child.pid) await stopProcess(child.pid, ["SIGQUIT", "SIGKILL"], STOP_STEP_MS, async () => exited.done);
    await whenExited;
    if (log.some((line) => line.includes("No space left on device"))) throw noRoom(NO_ROOM);
    const reason = log.filter((line) => /FATAL|PANIC|ERROR|error/.test(line)).at(-1) ?? log.at(-1);
    throw new Error(`the database server did not start${reason ? `: ${reason}` : ""}`);
  }
  let stopping = false;
  return {
    socketDir: dir,
    get stopping() {
      return stopping;
    },
    /** Calls listener({ code, signal, log }) when the server ends, at once if it has ended already. */
    onExit(listener) {
      if (exited.how) listener(exited.how);
      else exitListeners.push(listener);
    },
    /** A fast shutdown, made harder should it hang. */
    async stop() {
      stopping = true;
      const ended = async () => exited.done;
      if (child.pid) await stopProcess(child.pid, ["SIGINT", "SIGQUIT", "SIGKILL"], STOP_STEP_MS, ended);
      await whenExited;
    },
  };
}
