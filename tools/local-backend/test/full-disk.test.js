// A full disk: the backend's data folder on a small file system of the
// test's own (tmpfs, mounted as root). Every way of storing bytes is
// answered 507 in words that say the disk is full, nothing partial is left,
// and the backend goes on answering.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readdir, rm, statfs } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { createBackend } from "../src/app.js";
import { KEY, settings } from "./harness.js";

const MESSAGE = "The disk is full: free some space on it, then try again";
// The cluster takes about 40 MiB of it.
const SIZE = "96m";

let mountpoint;
let backend;
let at;
let user;

before(async () => {
  mountpoint = await mkdtemp(join(tmpdir(), "nemba-full-disk-"));
  execFileSync("mount", ["-t", "tmpfs", "-o", `size=${SIZE},mode=0755`, "tmpfs", mountpoint]);
  backend = await createBackend({ ...settings, jwtSecret: null, dataDir: join(mountpoint, "data") });
  at = `http://127.0.0.1:${await backend.listen(0)}`;
  const seeded = await fetch(`${at}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ users: [{ email: "full@example.test", password: "pass-123", session: true }] }),
  });
  [user] = (await seeded.json()).users;
});

after(async () => {
  await backend?.close();
  execFileSync("umount", [mountpoint]);
  await rm(mountpoint, { recursive: true, force: true });
});

const auth = () => ({ apikey: KEY, Authorization: `Bearer ${user.session.access_token}` });

test("an upload past the free space is 507, says the disk is full, leaves nothing, and the backend goes on", async () => {
  // A little more than the room left: the disk fills close to the body's end,
  // so the answer is read well before the rest of the body could outlast
  // the bound on discarding it.
  const { bavail, bsize } = await statfs(mountpoint);
  const bytes = Buffer.alloc(bavail * bsize + 1024 * 1024, 7);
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
    assert.deepEqual(await readdir(join(mountpoint, "data", "storage", folder)), [], `nothing partial in ${folder}`);
  const notes = await fetch(`${at}/rest/v1/notes?select=id`, { headers: auth() });
  assert.equal(notes.status, 200);
  const small = await fetch(`${at}/storage/v1/object/audio/${user.id}/small.ogg`, {
    method: "POST",
    headers: { ...auth(), "Content-Type": "audio/ogg" },
    body: "OggS",
  });
  assert.equal(small.status, 200, "what fits is still stored");
});
