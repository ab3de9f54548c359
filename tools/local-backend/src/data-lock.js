// One backend per data folder. The lock is an abstract Unix socket named
// after the folder's device and inode: binding it is atomic, the kernel
// drops it with the process however the process ends (no stale lock after a
// kill -9), and whoever holds it answers a knock with the address it serves.
// It is taken before anything in the folder is opened, written or swept.
import { stat } from "node:fs/promises";
import { connect, createServer } from "node:net";

const socketName = async (dataDir) => {
  const { dev, ino } = await stat(dataDir, { bigint: true });
  return `\0nemba-local-backend:${dev}:${ino}`;
};

/** What the holder of the lock of `name` says it serves ("" while it starts). */
function askHolder(name) {
  return new Promise((resolve) => {
    const socket = connect({ path: name });
    let text = "";
    socket.setEncoding("utf8");
    socket.setTimeout(2000, () => socket.destroy());
    socket.on("data", (data) => (text += data));
    socket.once("close", () => resolve(text.trim()));
    socket.once("error", () => resolve(""));
  });
}

/**
 * Takes the folder's lock; answers { served(url), release() }, or
 * { heldBy } (the address the other backend serves, "" while it starts)
 * when another process holds it.
 */
export async function lockDataFolder(dataDir) {
  const name = await socketName(dataDir);
  let url = "";
  const server = createServer((socket) => socket.end(`${url}\n`));
  server.on("error", () => {});
  const taken = await new Promise((resolve, reject) => {
    server.once("listening", () => resolve(true));
    server.once("error", (/** @type {NodeJS.ErrnoException} */ error) =>
      error.code === "EADDRINUSE" ? resolve(false) : reject(error),
    );
    server.listen({ path: name });
  });
  if (!taken) return { heldBy: await askHolder(name) };
  server.unref();
  return {
    served(address) {
      url = address;
    },
    release: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
