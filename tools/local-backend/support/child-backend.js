// The local backend as a child process, started by scripts/local-backend as
// scripts/run starts it, for tests and benchmarks that watch its console or
// its memory.
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const script = fileURLToPath(new URL("../../../scripts/local-backend", import.meta.url));

/**
 * The process `pid` and every process below it (the database server and its workers).
 * @internal
 */
export function processTree(pid) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The parent is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) for (const [child, parent] of parents) if (parent === tree[i]) tree.push(child);
  return tree;
}

/** Proportional set size in MiB of the processes: shared pages count once across them. */
function pssOf(pids) {
  let kib = 0;
  for (const pid of pids) {
    try {
      kib += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {
      // The process ended meanwhile.
    }
  }
  return kib / 1024;
}

/** Runs `scripts/local-backend ...args` (under `before`, a command) to its end, or 30 s: { code, stderr }. */
export function startToTheEnd(args, before = []) {
  return new Promise((resolve) => {
    const [command, ...rest] = [...before, script, ...args];
    const child = spawn(command, rest, { stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    // A start that was not refused would serve on: it is ended.
    const timer = setTimeout(() => child.kill("SIGTERM"), 30_000);
    child.once("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, stderr });
    });
  });
}

/**
 * Starts `scripts/local-backend --port 0 ...args` (through the program and
 * arguments in `prefix`, when given); resolves once it listens.
 */
export function startChild(args = [], { env = {}, prefix = [] } = {}) {
  const [command, ...rest] = [...prefix, script, "--port", "0", ...args];
  const child = spawn(command, rest, {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  const waiting = [];
  let stderr = "";
  child.stderr.on("data", (data) => (stderr += data));
  createInterface({ input: child.stdout }).on("line", (line) => {
    lines.push(line);
    for (const w of waiting.splice(0)) w();
  });
  /** Resolves with the first console line matching `pattern`. */
  const nextLine = (pattern, timeoutMs = 60_000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line ${pattern} from the backend: ${stderr}`)), timeoutMs);
      const look = () => {
        const found = lines.find((line) => pattern.test(line));
        if (found) {
          clearTimeout(timer);
          resolve(found);
        } else waiting.push(look);
      };
      look();
    });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve(code ?? signal)));
  return Promise.race([
    nextLine(/^listening on /),
    exited.then((code) => Promise.reject(new Error(`the backend exited (${code}): ${stderr}`))),
  ]).then((ready) => ({
    url: ready.slice("listening on ".length),
    pid: child.pid,
    lines,
    nextLine,
    /** Resolves with the exit status (or the signal) once the backend has ended. */
    exited,
    /** What it has written to its standard error so far. */
    stderr: () => stderr,
    /**
     * Resident memory in MiB, from /proc: the server process's now and at its
     * peak so far, and the proportional set size of it with its database
     * processes (`pss`, how many they are in `processes`).
     */
    memory() {
      const status = readFileSync(`/proc/${child.pid}/status`, "utf8");
      const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)[1]);
      const tree = processTree(child.pid);
      return { rss: kib("VmRSS") / 1024, peak: kib("VmHWM") / 1024, pss: pssOf(tree), processes: tree.length };
    },
    async stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
    },
  }));
}
