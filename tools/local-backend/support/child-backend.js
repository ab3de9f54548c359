// The local backend as a child process, started by scripts/local-backend as
// scripts/run starts it, for tests and benchmarks that watch its console or
// its memory.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const script = fileURLToPath(new URL("../../../scripts/local-backend", import.meta.url));

/** Starts `scripts/local-backend --port 0 ...args`; resolves once it listens. */
export function startChild(args = [], { env = {} } = {}) {
  const child = spawn(script, ["--port", "0", ...args], {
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
  const exited = new Promise((resolve) => child.once("exit", resolve));
  return Promise.race([
    nextLine(/^listening on /),
    exited.then((code) => Promise.reject(new Error(`the backend exited (${code}): ${stderr}`))),
  ]).then((ready) => ({
    url: ready.slice("listening on ".length),
    pid: child.pid,
    lines,
    nextLine,
    /** Resident memory now and at its peak so far, in MiB, from /proc. */
    memory() {
      const status = readFileSync(`/proc/${child.pid}/status`, "utf8");
      const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)[1]);
      return { rss: kib("VmRSS") / 1024, peak: kib("VmHWM") / 1024 };
    },
    async stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
    },
  }));
}
