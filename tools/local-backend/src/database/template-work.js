// The folders a template cluster is made in, inside the cache: each named
// by the process making it, so that one a crash left behind (a kill -9
// mid-way) is told from one being made by a start running now, and removed.
import { mkdtemp, readdir, rm, stat } from "node:fs/promises";
import { join } from "node:path";
import { clearLeftoverServer } from "./leftover-server.js";
import { isRunning } from "./stop-process.js";

const PREFIX = "making-";
// A folder of an earlier version (no process in its name) is taken as left once it is this old.
const UNNAMED_LEFT_MS = 60 * 60 * 1000;

/** A new work folder in `root`, named by this process. */
export const workFolder = (root) => mkdtemp(join(root, `${PREFIX}${process.pid}-`));

async function isLeft(path, name) {
  const maker = /^making-(\d+)-/.exec(name);
  if (maker) return !(await isRunning(Number(maker[1])));
  const { mtimeMs } = await stat(path);
  return Date.now() - mtimeMs > UNNAMED_LEFT_MS;
}

/** Removes the work folders in `root` whose maker has ended, with any server still stopping in them. */
export async function removeLeftWork(root) {
  const names = await readdir(root).catch(() => []);
  for (const name of names.filter((entry) => entry.startsWith(PREFIX))) {
    const path = join(root, name);
    if (!(await isLeft(path, name).catch(() => false))) continue;
    await clearLeftoverServer(join(path, "cluster"));
    await rm(path, { recursive: true, force: true });
  }
}
