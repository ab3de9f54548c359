// Another account on this machine squats the backend's port: the start
// refuses in one line naming that account, and nothing reaches the squatter. Run directly (node FILE): it makes a Unix
// account for the squatter, so it needs root, and without it exits 77.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { startToTheEnd } from "../support/child-backend.js";

if (process.getuid() !== 0) {
  console.log("[other-account] skipped: it makes a Unix account to squat with, which needs root");
  process.exit(77);
}

// Listens on 127.0.0.1:PORT, saying "request" for each connection.
const SQUATTER = `
import socket, sys
tcp = socket.socket()
tcp.bind(("127.0.0.1", int(sys.argv[1])))
tcp.listen()
print("ready", flush=True)
while True:
    connection, _ = tcp.accept()
    print("request", flush=True)
    connection.close()
`;

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

/** Starts the squatter as `account`; resolves once it listens: { said(), stop() }. */
function squat(account, port) {
  const uid = execFileSync("id", ["-u", account], { encoding: "utf8" }).trim();
  const gid = execFileSync("id", ["-g", account], { encoding: "utf8" }).trim();
  const child = spawn(
    "setpriv",
    [`--reuid=${uid}`, `--regid=${gid}`, "--clear-groups", "/usr/bin/python3", "-c", SQUATTER, String(port)],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let said = "";
  child.stdout.setEncoding("utf8");
  return new Promise((resolve, reject) => {
    child.stdout.on("data", (text) => {
      said += text;
      if (said.startsWith("ready\n")) resolve({ said: () => said, stop: () => child.kill() });
    });
    child.once("exit", (code) => reject(new Error(`the squatter exited (${code})`)));
  });
}

const account = `nemba-sq-${randomBytes(3).toString("hex")}`;
execFileSync("useradd", ["--system", "--no-create-home", "--shell", "/usr/sbin/nologin", account]);
after(() => execFileSync("userdel", [account]));

const cases = [
  [
    "a port another account listens on is refused before anything starts",
    async () => ({ port: await freePort(), heldBy: null }),
    (c) =>
      `[local-backend] cannot listen on 127.0.0.1:${c.port}: 127.0.0.1:${c.port} is held by the account ${c.name}; nothing was started\n`,
  ],
  [
    "a lock of this account that names a port another account holds is never taken for a backend",
    async () => ({ port: await freePort(), heldBy: await freePort() }),
    (c) =>
      `[local-backend] the data folder ${c.dataDir} is not used: its lock names 127.0.0.1:${c.heldBy}, which is held by the account ${c.name}\n`,
  ],
];

for (const [name, make, line] of cases) {
  test(`${name}; nothing reaches that account`, async () => {
    const dataDir = await mkdtemp(join(tmpdir(), "nemba-other-account-"));
    after(() => rm(dataDir, { recursive: true, force: true }));
    const { port, heldBy } = await make();
    const uid = execFileSync("id", ["-u", account], { encoding: "utf8" }).trim();
    const squatter = await squat(account, heldBy ?? port);
    let holder = null;
    try {
      if (heldBy) {
        // A process of this account holds the folder's lock, which names the squatted port.
        const lockFile = join(dataDir, "backend.lock");
        await writeFile(lockFile, `http://127.0.0.1:${heldBy}\n`, { mode: 0o600 });
        holder = spawn("flock", ["--exclusive", lockFile, "sleep", "60"], { stdio: "ignore" });
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
      const before = await readdir(dataDir);
      const refused = await startToTheEnd(["--port", String(port), "--data", dataDir]);
      assert.equal(refused.code, 1);
      assert.equal(refused.stderr, line({ port, heldBy, dataDir, name: `${account} (uid ${uid})` }));
      assert.equal(squatter.said(), "ready\n", "no connection reached the squatter");
      assert.deepEqual(await readdir(dataDir), before, "nothing was started in the data folder");
    } finally {
      holder?.kill();
      squatter.stop();
    }
  });
}
