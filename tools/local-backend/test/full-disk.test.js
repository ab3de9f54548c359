// A full disk: the backend's data folder on a small file system of the
// test's own (a tmpfs mounted in a mount namespace of its own, so that an
// ordinary user can make one too: in a user namespace that keeps the user's
// id). Every way of storing bytes, the database's own growth included, is
// answered 507 in words that say the disk is full, nothing partial is left,
// and the backend goes on answering; a start without room for the database
// says so in one line.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { mkdtemp, open, readdir, rm, statfs } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import { processTree, startChild } from "../support/child-backend.js";
import { KEY, seedUserAt, until } from "./harness.js";

const MESSAGE = "The disk is full: free some space on it, then try again";
// The cluster takes about 40 MiB of it.
const SIZE = "96m";
const MiB = 1024 * 1024;

// Root mounts in a mount namespace alone; anyone else in a user namespace of their own, as themselves.
const asRoot = process.getuid?.() === 0;
const UNSHARE = asRoot ? ["--mount"] : ["--user", "--map-current-user", "--keep-caps", "--mount"];
const NSENTER = asRoot ? ["--mount"] : ["--user", "--mount", "--preserve-credentials"];

let mountpoint;
let holder;
let backend;
let at;
let user;

/** The file system's path `name` as this process reaches it: through the namespace holder's root. */
const outside = (name = "") => join(`/proc/${holder.pid}/root`, mountpoint, name);
const backendArgs = () => ["--data", join(mountpoint, "data"), "--test-control"];
const inNamespace = () => ({ prefix: ["nsenter", `--target=${holder.pid}`, ...NSENTER, "--"] });

before(async () => {
  mountpoint = await mkdtemp(join(tmpdir(), "nemba-full-disk-"));
  // The namespace lives as long as this process in it; the tmpfs goes with it.
  holder = spawn(
    "unshare",
    [
      ...UNSHARE,
      "sh",
      "-c",
      `mount -t tmpfs -o size=${SIZE},mode=0755 tmpfs "$0" && echo mounted && exec sleep infinity`,
      mountpoint,
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const line = await new Promise((resolve) => {
    createInterface({ input: holder.stdout }).once("line", resolve);
    holder.once("exit", (code) => resolve(`exited ${code}`));
  });
  assert.equal(line, "mounted", "the tmpfs of the test's own");
  backend = await startChild(backendArgs(), inNamespace());
  at = backend.url;
  user = await seedUserAt(at, "full@example.test");
});

after(async () => {
  await backend?.stop();
  holder?.kill("SIGKILL");
  await rm(mountpoint, { recursive: true, force: true });
});

const auth = () => ({ apikey: KEY, Authorization: `Bearer ${user.session.access_token}` });

/** Fills the file system with one file until `leave` bytes are free (0: until it refuses more); returns its path. */
async function fill(leave = 0) {
  const path = outside("filler");
  const file = await open(path, "w");
  try {
    for (const size of [MiB, 4096]) {
      const block = Buffer.alloc(size, 1);
      for (;;) {
        const { bavail, bsize } = await statfs(outside());
        if (bavail * bsize - size < leave) break;
        const written = await file
          .write(block)
          .catch((error) => (error.code === "ENOSPC" ? null : Promise.reject(error)));
        if (!written) break;
      }
    }
    await file.sync().catch(() => {});
  } finally {
    await file.close();
  }
  return path;
}

const writeNote = (fields) =>
  fetch(`${at}/rest/v1/notes`, {
    method: "POST",
    headers: { ...auth(), "Content-Type": "application/json" },
    body: JSON.stringify({ user_id: user.id, ...fields }),
  });

test("an upload past the free space is 507, says the disk is full, leaves nothing, and the backend goes on", async () => {
  // A little more than the room left: the disk fills close to the body's end,
  // so the answer is read well before the rest of the body could outlast
  // the bound on discarding it.
  const { bavail, bsize } = await statfs(outside());
  const bytes = Buffer.alloc(bavail * bsize + MiB, 7);
  const meta = (text) => Buffer.from(text).toString("base64");
  const created = await fetch(`${at}/storage/v1/upload/resumable`, {
    method: "POST",
    headers: {
      ...auth(),
      "Tus-Resumable": "1.0.0",
      "Upload-Length": String(bytes.length),
      "Upload-Metadata": `bucketName ${meta("audio")},objectName ${meta(`${user.id}/chunked.ogg`)}`,
    },
  });
  assert.equal(created.status, 201);
  const ways = {
    "one POST": () =>
      fetch(`${at}/storage/v1/object/audio/${user.id}/whole.ogg`, {
        method: "POST",
        headers: { ...auth(), "Content-Type": "audio/ogg" },
        body: bytes,
      }),
    "a resumable chunk": () =>
      fetch(`${at}${created.headers.get("location")}`, {
        method: "PATCH",
        headers: {
          ...auth(),
          "Tus-Resumable": "1.0.0",
          "Upload-Offset": "0",
          "Content-Type": "application/offset+octet-stream",
        },
        body: bytes,
      }),
  };
  for (const [way, send] of Object.entries(ways)) {
    const answer = await send().catch((error) =>
      assert.fail(`${way}: ${error.cause?.code ?? ""} ${error.cause?.message ?? error.message}`),
    );
    assert.equal(answer.status, 507, way);
    assert.equal((await answer.json()).message, MESSAGE, way);
  }
  for (const folder of ["incoming", "objects"])
    assert.deepEqual(await readdir(outside(join("data", "storage", folder))), [], `nothing partial in ${folder}`);
  const notes = await fetch(`${at}/rest/v1/notes?select=id`, { headers: auth() });
  assert.equal(notes.status, 200);
  const small = await fetch(`${at}/storage/v1/object/audio/${user.id}/small.ogg`, {
    method: "POST",
    headers: { ...auth(), "Content-Type": "audio/ogg" },
    body: "OggS",
  });
  assert.equal(small.status, 200, "what fits is still stored");
});

test("a row the database has no room to grow for is 507 and says the disk is full; once there is room it is stored", async () => {
  const filler = await fill();
  try {
    // Random text does not compress: the table must grow by about as much.
    const refused = await writeNote({ title: "too big", transcript: randomBytes(MiB).toString("base64") });
    assert.equal(refused.status, 507);
    assert.equal((await refused.json()).message, MESSAGE);
  } finally {
    await rm(filler);
  }
  assert.equal((await writeNote({ title: "fits" })).status, 201);
});

test("a database server that stops while the disk is full waits for room: 507 meanwhile, then it serves again", async () => {
  const filler = await fill();
  const listed = async () => {
    const answer = await fetch(`${at}/rest/v1/notes?select=id`, { headers: auth() });
    return { status: answer.status, message: (await answer.json()).message };
  };
  try {
    const server = processTree(backend.pid).find((pid) =>
      /\/postgres\0-D\0/.test(readFileSync(`/proc/${pid}/cmdline`, "utf8")),
    );
    process.kill(server, "SIGKILL");
    await until("a full disk told", async () => (await listed()).status === 507, 30_000);
    assert.deepEqual(await listed(), { status: 507, message: MESSAGE });
  } finally {
    await rm(filler);
  }
  await until("the database back", async () => (await listed()).status === 200, 30_000);
});

test("a start without room for the database is refused in one line that says the disk is full", async () => {
  await backend.stop();
  backend = null;
  const filler = await fill(4 * MiB);
  try {
    const refused = await startChild(backendArgs(), inNamespace()).then(
      (started) => started.stop().then(() => assert.fail("the backend started")),
      (error) => error.message,
    );
    assert.match(
      refused,
      /^the backend exited \(1\): \[local-backend\] cannot open the data folder \S+: the disk is full: free some space on it, then try again \([\d.]+ MB free; the database needs 16 MB to start\); it is left as it is\n$/,
    );
  } finally {
    await rm(filler);
  }
});
