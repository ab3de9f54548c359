// Holds the backend's port from the first moment of its start, before its
// database is up: no other account can take the port in the meantime, so
// the program may be started at once. Connections made before the backend
// is ready wait, and are handed to it when it is.
import { createServer } from "node:net";

/**
 * Listens on host:port and keeps each connection until `handTo(server)`
 * gives it, and every later one, to that HTTP server.
 */
export function holdPort(port, host = "127.0.0.1") {
  const waiting = [];
  let target = null;
  const holder = createServer((socket) => {
    if (target) target.emit("connection", socket);
    else waiting.push(socket);
  });
  return new Promise((resolve, reject) => {
    holder.once("error", reject);
    holder.listen(port, host, () => {
      holder.off("error", reject);
      resolve({
        port: /** @type {import("node:net").AddressInfo} */ (holder.address()).port,
        host,
        /** @param {import("node:http").Server} server */
        handTo(server) {
          target = server;
          for (const socket of waiting.splice(0)) if (!socket.destroyed) server.emit("connection", socket);
        },
        close: () =>
          new Promise((done) => {
            for (const socket of waiting.splice(0)) socket.destroy();
            holder.close(() => done(undefined));
          }),
      });
    });
  });
}
