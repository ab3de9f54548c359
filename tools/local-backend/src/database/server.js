// The PostgreSQL server of a data folder, run as this process's child: its
// cluster in DIR/postgres, its socket inside that folder and no TCP
// listener. PostgreSQL refuses to run as root, so under root the server runs
// as the "postgres" account, owns only its cluster folder, and keeps the
// right to pass through folders (a data folder under /root is closed to
// other accounts). The server gets SIGINT (a fast, clean shutdown) when this
// process dies, however it dies.
import { spawn } from "node:child_process";
import { chown, readFile } from "node:fs/promises";
import { join } from "node:path";
import { run } from "./run.js";

export const POSTGRES_BIN = process.env.NEMBA_POSTGRES_BIN || "/usr/lib/postgresql/15/bin";
const POSTGRES_USER = "postgres";
// Linux keeps at most 107 bytes of a socket's path.
const SOCKET_PATH_BYTES = 107;
const READY_MS = 60_000;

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

const isAlive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === "EPERM";
  }
};

/**
 * Waits for the server an earlier holder of the folder left shutting down
 * (it received SIGINT when its parent died) to finish.
 */
async function waitForLeftoverServer(dir) {
  const text = await readFile(join(dir, "postmaster.pid"), "utf8").catch(() => "");
  const pid = Number.parseInt(text, 10);
  for (const started = Date.now(); pid > 0 && isAlive(pid) && Date.now() - started < READY_MS; )
    await new Promise((resolve) => setTimeout(resolve, 50));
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
 * succeeds. Answers { socketDir, stop(), onExit(fn) }; a server that cannot
 * start is an error carrying its last log lines.
 */
export async function startServer(dir, connect) {
  if (Buffer.byteLength(join(dir, ".s.PGSQL.5432")) > SOCKET_PATH_BYTES)
    throw new Error(`the path of ${dir} is too long for the database's socket`);
  await waitForLeftoverServer(dir);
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
  const exited = { done: false };
  const exitListeners = [];
  const whenExited = new Promise((resolve) => {
    child.once("exit", (code, signal) => {
      exited.done = true;
      resolve();
      for (const listener of exitListeners) listener({ code, signal, log });
    });
    child.once("error", (error) => {
      log.push(error.message);
      exited.done = true;
      resolve();
    });
  });
  if (!(await waitUntilReady(connect, exited))) {
    child.kill("SIGQUIT");
    await whenExited;
    const reason = log.filter((line) => /FATAL|PANIC|ERROR|error/.test(line)).at(-1) ?? log.at(-1);
    throw new Error(`the database server did not start${reason ? `: ${reason}` : ""}`);
  }
  let stopping = false;
  return {
    socketDir: dir,
    get stopping() {
      return stopping;
    },
    onExit: (listener) => exitListeners.push(listener),
    async stop() {
      stopping = true;
      if (!exited.done) child.kill("SIGINT");
      await whenExited;
    },
  };
}
