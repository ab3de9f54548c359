// Who listens on a loopback TCP port: the kernel's socket tables
// (/proc/net/tcp, /proc/net/tcp6) give each listening socket's owning uid,
// for every account's sockets, without asking the listener anything.
import { readFileSync } from "node:fs";

const LISTEN = "0A";
// The local addresses a connection to 127.0.0.1 can reach: itself and the wildcards.
const REACHES_LOOPBACK = new Set([
  "0100007F",
  "00000000",
  "00000000000000000000000000000000",
  "0000000000000000FFFF00000100007F",
  "0000000000000000FFFF000000000000",
]);

/** The uids of the sockets that listen for 127.0.0.1:`port`. */
export function listenersOf(port) {
  const uids = [];
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    let text;
    try {
      text = readFileSync(table, "utf8");
    } catch {
      continue;
    }
    for (const line of text.split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 8 || fields[3] !== LISTEN) continue;
      const [address, hexPort] = fields[1].split(":");
      if (Number.parseInt(hexPort, 16) === port && REACHES_LOOPBACK.has(address)) uids.push(Number(fields[7]));
    }
  }
  return uids;
}

/** The account other than this one that listens for 127.0.0.1:`port` ("name (uid N)"), else null. */
export function otherAccountOn(port) {
  const other = listenersOf(port).find((uid) => uid !== process.geteuid());
  return other === undefined ? null : accountName(other);
}

/** The login name of `uid` ("uid N" when it has none). */
export function accountName(uid) {
  try {
    const entry = readFileSync("/etc/passwd", "utf8")
      .split("\n")
      .map((line) => line.split(":"))
      .find((fields) => Number(fields[2]) === uid && fields[2] !== "");
    if (entry) return `${entry[0]} (uid ${uid})`;
  } catch {
    // No account database to name it from.
  }
  return `uid ${uid}`;
}
