// What an earlier server of a cluster folder may have left: processes still
// at work in the folder (a postmaster shutting down, as it got SIGINT when
// its parent died, or hanging in that state; a killed postmaster's backends
// on their way out) and its postmaster.pid, whose number may by now name
// another process or the server's own zombie. None of them may keep the
// folder's next server from starting, and no two servers may ever work in
// one folder.
import { readdir, readFile, readlink, rm } from "node:fs/promises";
import { join } from "node:path";
import { isRunning, stopProcess } from "./stop-process.js";

// Time for a clean shutdown under way to finish before it is cut short.
const SHUTDOWN_MS = 10_000;

/** True for a server process: the postmaster by its program, the others by the title they set. */
async function isServerProcess(pid) {
  const [program] = (await readFile(`/proc/${pid}/cmdline`, "utf8").catch(() => "")).split("\0");
  return /\/postgres$|^postgres: /.test(program);
}

/** The running server processes whose working folder is `dir`: every process of a server there has it. */
async function processesIn(dir) {
  const found = [];
  for (const name of await readdir("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const cwd = await readlink(`/proc/${name}/cwd`).catch(() => null);
    const pid = Number(name);
    if (cwd === dir && (await isServerProcess(pid)) && (await isRunning(pid))) found.push(pid);
  }
  return found;
}

/**
 * Ends what an earlier server left in `dir`: the postmaster postmaster.pid
 * names, by ever harder signals, then any of its processes still there;
 * then its files (its own and its socket's lock), which the next server
 * would otherwise take for a live postmaster's.
 */
export async function clearLeftoverServer(dir) {
  const text = await readFile(join(dir, "postmaster.pid"), "utf8").catch(() => null);
  if (text === null) return;
  const postmaster = Number.parseInt(text, 10);
  const left = await processesIn(dir);
  if (left.includes(postmaster)) await stopProcess(postmaster, ["SIGINT", "SIGQUIT", "SIGKILL"], SHUTDOWN_MS);
  // Without their postmaster they end by themselves, soon.
  for (const pid of await processesIn(dir)) await stopProcess(pid, ["SIGCONT", "SIGKILL"], SHUTDOWN_MS);
  // One stuck past SIGKILL (in the kernel): the files stay, and the next server refuses the folder.
  if ((await processesIn(dir)).length) return;
  for (const name of ["postmaster.pid", ".s.PGSQL.5432.lock"]) await rm(join(dir, name), { force: true });
}
