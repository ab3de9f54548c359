// One backend per data folder. The lock is flock(2) on DIR/backend.lock: it
// belongs to the file, not to the path (a symlink or a bind mount of the
// folder reaches the same lock), it holds across network and mount
// namespaces, and the kernel drops it with the holder's descriptor however
// the holder ends (no stale lock after a kill -9). Node has no flock, so
// flock(1) takes it on the backend's own descriptor, passed down, and exits:
// the lock stays with the descriptor. The file is this account's, mode 0600,
// in a folder only it writes; the holder writes into it the address it
// serves, so a second start learns that address from nothing another account
// could answer, and then checks that this account listens there.
// It is taken before anything in the folder is opened, written or swept.
import { spawn } from "node:child_process";
import {
  closeSync,
  constants,
  fchmodSync,
  fstatSync,
  ftruncateSync,
  openSync,
  readFileSync,
  statSync,
  writeSync,
} from "node:fs";
import { join } from "node:path";
import { accountName, listenersOf, otherAccountOn } from "./port-owner.js";

const LOCK_FILE = "backend.lock";
// flock(1)'s exit status when another descriptor holds the lock.
const HELD = 75;

/** Runs flock(1) on the descriptor `fd`: true once taken, false while another holds it. */
function flockDescriptor(fd) {
  return new Promise((resolve, reject) => {
    const child = spawn("flock", ["--exclusive", "--nonblock", "--conflict-exit-code", String(HELD), "3"], {
      stdio: ["ignore", "ignore", "pipe", fd],
    });
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    child.once("error", reject);
    child.once("close", (code) => {
      if (code === 0 || code === HELD) return resolve(code === 0);
      reject(new Error(`flock failed: ${stderr.trim() || `status ${code}`}`));
    });
  });
}

/**
 * What another holder of the lock serves: { heldBy } (its address, "" while
 * it starts), { heldBy: "", unreachable } (an address no one here listens
 * on) or { refused } (a line).
 */
function whatTheHolderServes(path) {
  const url = readFileSync(path, "utf8").trim();
  const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(url)?.[1]);
  if (!port) return { heldBy: "" };
  const other = otherAccountOn(port);
  if (other) return { refused: `its lock names 127.0.0.1:${port}, which is held by the account ${other}` };
  // Held, and so alive, yet not listening here (in another network namespace, or stopping).
  return listenersOf(port).length ? { heldBy: url } : { heldBy: "", unreachable: url };
}

/**
 * Takes the folder's lock; returns { served(url), release(), watch(onLost) },
 * or { heldBy } (the address another backend of this account serves, ""
 * while it starts), or { refused } (a line naming the account in the way).
 */
export async function lockDataFolder(dataDir) {
  const path = join(dataDir, LOCK_FILE);
  let fd;
  try {
    fd = openSync(path, constants.O_RDWR | constants.O_CREAT | constants.O_NOFOLLOW, 0o600);
  } catch (error) {
    if (error.code !== "EACCES") throw error;
    return { refused: `its lock ${path} belongs to the account ${accountName(statSync(path).uid)}` };
  }
  const own = fstatSync(fd);
  if (own.uid !== process.geteuid()) {
    closeSync(fd);
    return { refused: `its lock ${path} belongs to the account ${accountName(own.uid)}` };
  }
  if ((own.mode & 0o077) !== 0) fchmodSync(fd, 0o600);
  let taken;
  try {
    taken = await flockDescriptor(fd);
  } catch (error) {
    closeSync(fd);
    throw error;
  }
  if (!taken) {
    closeSync(fd);
    return whatTheHolderServes(path);
  }
  ftruncateSync(fd, 0);
  let timer = null;
  return {
    served(address) {
      ftruncateSync(fd, 0);
      writeSync(fd, `${address}\n`, 0);
    },
    /** Calls onLost(line) once the folder is no longer where it was (moved or removed). */
    watch(onLost) {
      timer = setInterval(() => {
        let moved;
        try {
          const now = statSync(path);
          moved = now.ino !== own.ino || now.dev !== own.dev;
        } catch {
          moved = true;
        }
        if (!moved) return;
        clearInterval(timer);
        onLost(`the data folder ${dataDir} was moved or removed while in use; the local backend stops`);
      }, 1000);
      timer.unref();
    },
    async release() {
      if (timer) clearInterval(timer);
      if (fd === null) return;
      ftruncateSync(fd, 0);
      closeSync(fd);
      fd = null;
    },
  };
}
