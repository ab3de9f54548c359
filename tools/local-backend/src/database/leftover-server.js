// What an earlier server of a cluster folder may have left: its
// postmaster.pid. The server it names may still be shutting down (it got
// SIGINT when its parent died), may hang in that state, or may be long dead
// with its number now another process's. None of them may keep the folder's
// next server from starting.
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { stopProcess } from "./stop-process.js";

// Time for a clean shutdown under way to finish before it is cut short.
const SHUTDOWN_MS = 10_000;

/** True when `pid` is a postmaster serving the cluster in `dir`. */
async function servesFolder(pid, dir) {
  const args = await readFile(`/proc/${pid}/cmdline`, "utf8").catch(() => "");
  const words = args.split("\0");
  const at = words.indexOf("-D");
  return /\/postgres$/.test(words[0]) && at > 0 && words[at + 1] === dir;
}

/**
 * Ends the server that postmaster.pid in `dir` names (waiting for a
 * shutdown under way, then stopping it harder), or removes the file when
 * it names no server of this folder.
 */
export async function clearLeftoverServer(dir) {
  const file = join(dir, "postmaster.pid");
  const text = await readFile(file, "utf8").catch(() => "");
  const pid = Number.parseInt(text, 10);
  if (!(pid > 0)) return;
  if (await servesFolder(pid, dir)) {
    await stopProcess(pid, ["SIGINT", "SIGQUIT", "SIGKILL"], SHUTDOWN_MS);
    return;
  }
  // A dead server's file, its number perhaps reused: the server would take that process for a live postmaster.
  await rm(file, { force: true });
}
