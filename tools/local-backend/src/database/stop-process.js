// Stops a process by ever harder signals, each given its time, so that a
// server that hangs in its shutdown is never left running.
import { readFile } from "node:fs/promises";

/** False once the process has ended (a zombie has ended too). */
export async function isRunning(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => null);
  // The state follows the name in parentheses.
  return stat !== null && stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Sends each signal in turn, waiting up to `waitMs` after each for the
 * process to end (`ended()`, by default: no longer running); the last one is
 * SIGKILL, which nothing outlasts.
 */
export async function stopProcess(pid, signals, waitMs, ended = async () => !(await isRunning(pid))) {
  for (const signal of signals) {
    if (await ended()) return;
    try {
      process.kill(pid, signal);
    } catch (error) {
      if (error.code === "ESRCH") return;
      throw error;
    }
    for (const started = Date.now(); Date.now() - started < waitMs; ) {
      if (await ended()) return;
      await pause(25);
    }
  }
}
