// One backend per data folder: a second start is refused before it touches
// anything, and the lock goes with its holder however the holder ends.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdir, readdir, rename, stat, symlink } from "node:fs/promises";
import { createServer } from "node:net";
import { dirname, join, relative } from "node:path";
import { createInterface } from "node:readline";
import { describe, test } from "node:test";
import { createBackend } from "../src/app.js";
import { run } from "../src/database/run.js";
import { startChild, startToTheEnd } from "../support/child-backend.js";
import { KEY, settings, temporaryFolders } from "./harness.js";

const newFolder = temporaryFolders("nemba-one-backend-");

/** The names and sizes under the folder, its database's own files aside. */
async function whatIsThere(dir) {
  const found = {};
  const walk = async (at) => {
    for (const entry of await readdir(at, { withFileTypes: true })) {
      const path = join(at, entry.name);
      if (relative(dir, path) === "postgres") continue;
      if (entry.isDirectory()) await walk(path);
      else found[relative(dir, path)] = (await stat(path)).size;
    }
  };
  await walk(dir);
  return found;
}

async function seedUser(at) {
  const seeded = await fetch(`${at}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ users: [{ email: "one@example.test", password: "pass-123", session: true }] }),
  });
  return (await seeded.json()).users[0];
}

test("a second start on a folder in use is refused in one line and touches nothing; the first's upload in flight completes", async () => {
  const dataDir = await newFolder();
  const first = await createBackend({ ...settings, jwtSecret: null, dataDir });
  try {
    const at = `http://127.0.0.1:${await first.listen(0)}`;
    const user = await seedUser(at);
    const auth = { apikey: KEY, Authorization: `Bearer ${user.session.access_token}`, "Tus-Resumable": "1.0.0" };
    const bytes = randomBytes(3 * 1024 * 1024);
    const meta = (text) => Buffer.from(text).toString("base64");
    const created = await fetch(`${at}/storage/v1/upload/resumable`, {
      method: "POST",
      headers: {
        ...auth,
        "Upload-Length": String(bytes.length),
        "Upload-Metadata": `bucketName ${meta("audio")},objectName ${meta(`${user.id}/in-flight.ogg`)}`,
      },
    });
    assert.equal(created.status, 201);
    const location = created.headers.get("location");

    let sender;
    const body = new ReadableStream({ start: (controller) => (sender = controller) });
    const answered = fetch(`${at}${location}`, {
      method: "PATCH",
      headers: { ...auth, "Content-Type": "application/offset+octet-stream", "Upload-Offset": "0" },
      body,
      duplex: "half",
    }).catch((error) => error);
    sender.enqueue(bytes.subarray(0, 2 * 1024 * 1024));
    // The first backend writes what was sent as it arrives: the folder is compared once that has settled.
    const uploads = join(dataDir, "storage", "uploads");
    const written = async () => {
      const [name] = await readdir(uploads);
      return name ? (await stat(join(uploads, name))).size : -1;
    };
    for (let started = Date.now(), last = -1, now = await written(); now <= 0 || now !== last; ) {
      assert.ok(Date.now() - started < 10_000, "the chunk's first part was written");
      await new Promise((resolve) => setTimeout(resolve, 300));
      [last, now] = [now, await written()];
    }
    const before = await whatIsThere(dataDir);
    const second = await startToTheEnd(["--port", "0", "--data", dataDir]);
    assert.equal(second.code, 3);
    assert.equal(
      second.stderr,
      `[local-backend] the data folder ${dataDir} is in use by another local backend at ${at}\n`,
    );
    assert.deepEqual(await whatIsThere(dataDir), before, "nothing was swept or written");

    sender.enqueue(bytes.subarray(2 * 1024 * 1024));
    sender.close();
    const response = await answered;
    assert.ok(!(response instanceof Error), `the chunk's answer: ${response.cause?.message ?? response.message}`);
    assert.equal(response.status, 204);
    assert.equal(response.headers.get("upload-offset"), String(bytes.length));
    const stored = await fetch(`${at}/storage/v1/object/authenticated/audio/${user.id}/in-flight.ogg`, {
      headers: auth,
    });
    assert.ok(Buffer.from(await stored.arrayBuffer()).equals(bytes), "the object, byte for byte");
  } finally {
    await first.close();
  }
});

test("a backend killed outright leaves no lock behind: the next start serves the folder's data", async () => {
  const dataDir = await newFolder();
  const killed = await startChild(["--data", dataDir, "--test-control"]);
  const user = await seedUser(killed.url);
  process.kill(killed.pid, "SIGKILL");
  await killed.stop();

  const next = await startChild(["--data", dataDir]);
  try {
    const signedIn = await fetch(`${next.url}/auth/v1/token?grant_type=password`, {
      method: "POST",
      headers: { apikey: KEY, "Content-Type": "application/json" },
      body: JSON.stringify({ email: "one@example.test", password: "pass-123" }),
    });
    assert.equal(signedIn.status, 200);
    assert.equal((await signedIn.json()).user.id, user.id);
  } finally {
    await next.stop();
  }
});

const asRoot = process.getuid() === 0 ? {} : { skip: "needs root (a bind mount, a network namespace)" };

describe("the lock follows the folder, not the way to it: a second start is refused", () => {
  const cases = [
    [
      "through a symlink",
      {},
      async (dataDir) => {
        const link = join(await newFolder(), "link");
        await symlink(dataDir, link);
        return { path: link };
      },
    ],
    [
      "through a bind mount",
      asRoot,
      async (dataDir) => {
        const mounted = join(await newFolder(), "mounted");
        await mkdir(mounted);
        await run("mount", ["--bind", dataDir, mounted]);
        return { path: mounted, undo: () => run("umount", [mounted]) };
      },
    ],
    ["from another network namespace", asRoot, async (dataDir) => ({ path: dataDir, before: ["unshare", "--net"] })],
  ];
  for (const [name, options, reach] of cases) {
    test(name, options, async () => {
      const dataDir = await newFolder();
      const first = await startChild(["--data", dataDir]);
      const way = await reach(dataDir);
      try {
        const before = await whatIsThere(dataDir);
        const second = await startToTheEnd(["--port", "0", "--data", way.path], way.before);
        assert.equal(second.code, 3, second.stderr);
        assert.match(second.stderr, /^\[local-backend\] the data folder .* is in use by another local backend/);
        assert.deepEqual(await whatIsThere(dataDir), before, "nothing was swept or written");
      } finally {
        await way.undo?.();
        await first.stop();
      }
    });
  }
});

test("a data folder moved while the backend runs stops it with one line", { timeout: 30_000 }, async () => {
  const dataDir = await newFolder();
  const running = await startChild(["--data", dataDir]);
  const moved = join(dirname(dataDir), `${dataDir.split("/").at(-1)}-moved`);
  await rename(dataDir, moved);
  try {
    assert.equal(await running.exited, 1);
    assert.equal(
      running.stderr(),
      `[local-backend] the data folder ${dataDir} was moved or removed while in use; the local backend stops\n`,
    );
  } finally {
    await running.stop();
    await rename(moved, dataDir);
  }
});

test("the port is held from the start: no one else can take it, and a request made before the backend is ready is answered once it is", async () => {
  const dataDir = await newFolder();
  const script = new URL("../../../scripts/local-backend", import.meta.url).pathname;
  const child = spawn(script, ["--port", "0", "--data", dataDir, "--announce-held"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    const lines = createInterface({ input: child.stdout });
    const seen = [];
    const next = () => new Promise((resolve) => lines.once("line", (line) => resolve(seen.push(line) && line)));
    const first = await next();
    const held = /^holding (http:\/\/127\.0\.0\.1:(\d+))$/.exec(first);
    assert.ok(held, `the first line says the port is held: ${first}`);
    const squatter = createServer();
    const taken = await new Promise((resolve) => {
      squatter.once("error", (error) => resolve(error.code));
      squatter.listen(Number(held[2]), "127.0.0.1", () => resolve("listening"));
    });
    squatter.close();
    assert.equal(taken, "EADDRINUSE");
    const ready = next();
    const early = await fetch(`${held[1]}/auth/v1/user`, { headers: { apikey: KEY } });
    assert.equal(await ready, `listening on ${held[1]}`);
    assert.equal(early.status, 401, "answered by the backend once it was ready: no token, no user");
  } finally {
    child.kill("SIGTERM");
    await new Promise((resolve) => child.once("exit", resolve));
  }
});
