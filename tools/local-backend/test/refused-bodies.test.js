// Refusals that come before their request's body has arrived, to a client
// that goes on sending and closes the connection after its answer (as
// Python's urllib does): each reads its status, its body is read to the end,
// and the server goes on serving. A body past the discard bound loses its
// connection instead of being read for ever.
import assert from "node:assert/strict";
import { connect } from "node:net";
import { beforeEach, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { DISCARD_BYTES } from "../src/answer.js";
import { base, call, KEY, seedUsers, useBackend } from "./harness.js";

useBackend();

const MIB = 1024 * 1024;
const PIECE = 256 * 1024;

/**
 * Sends a request of `size` body bytes on a plain socket, in pieces, paused
 * between them (unless `paced` is false) so that the answer comes while the
 * client is still sending; the body goes on whatever the answer. Chunked
 * unless the headers give a Content-Length. Returns the status read (null
 * when none came) and the error the sending met (null when every byte went out).
 */
function sendSlowly(method, path, headers, size, { paced = true } = {}) {
  const { hostname, port } = new URL(base);
  const chunked = !Object.keys(headers).some((name) => name.toLowerCase() === "content-length");
  const head = [`${method} ${path} HTTP/1.1`, `Host: ${hostname}:${port}`, `apikey: ${KEY}`, "Connection: close"];
  for (const [name, value] of Object.entries(headers)) head.push(`${name}: ${value}`);
  if (chunked) head.push("Transfer-Encoding: chunked");
  return new Promise((resolve) => {
    const socket = connect(Number(port), hostname);
    const received = [];
    let sendError = null;
    let sending = true;
    let closed = false;
    const settle = () => {
      if (sending || !closed) return;
      const status = /^HTTP\/1\.1 (\d{3}) /.exec(Buffer.concat(received).toString("latin1"));
      resolve({ status: status ? Number(status[1]) : null, sendError });
    };
    socket.on("data", (chunk) => received.push(chunk));
    socket.on("error", (error) => {
      sendError ??= error.code;
    });
    socket.on("close", () => {
      closed = true;
      settle();
    });
    // Each write waits until the system took it, or the socket is gone.
    const write = (bytes) => new Promise((r) => socket.write(bytes, r));
    (async () => {
      await write(`${head.join("\r\n")}\r\n\r\n`);
      const piece = Buffer.alloc(PIECE, 0x20);
      for (let at = 0; at < size && !closed; at += PIECE) {
        const bytes = piece.subarray(0, Math.min(PIECE, size - at));
        await write(
          chunked
            ? Buffer.concat([Buffer.from(`${bytes.length.toString(16)}\r\n`), bytes, Buffer.from("\r\n")])
            : bytes,
        );
        if (paced) await sleep(1);
      }
      if (!closed) socket.end(chunked ? "0\r\n\r\n" : undefined);
      sending = false;
      settle();
    })();
  });
}

let ada;
let auth;
beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada] = await seedUsers("ada@example.test");
  auth = { Authorization: `Bearer ${ada.session.access_token}` };
});

const b64 = (text) => Buffer.from(text).toString("base64");

async function createUpload(name, length) {
  const created = await fetch(`${base}/storage/v1/upload/resumable`, {
    method: "POST",
    headers: {
      apikey: KEY,
      ...auth,
      "Tus-Resumable": "1.0.0",
      "Upload-Length": String(length),
      "Upload-Metadata": `bucketName ${b64("audio")},objectName ${b64(name)}`,
    },
  });
  assert.equal(created.status, 201);
  return created.headers.get("location");
}

const chunkHeaders = (offset, size) => ({
  ...auth,
  "Tus-Resumable": "1.0.0",
  "Upload-Offset": String(offset),
  "Content-Type": "application/offset+octet-stream",
  "Content-Length": String(size),
});

test("a refused body still on its way gets its answer, and is read to its end", async () => {
  const stale = await createUpload(`${ada.id}/stale/recording.ogg`, 12 * MIB);
  await call("POST", "/__test/config", { body: { storageFileSizeLimit: MIB } });
  const json = { ...auth, "Content-Type": "application/json" };
  const cases = [
    [
      "a REST body over the limit, by its length",
      "POST",
      "/rest/v1/notes",
      { ...json, "Content-Length": String(17 * MIB) },
      17 * MIB,
      413,
    ],
    ["a REST body over the limit, found while reading", "POST", "/rest/v1/notes", json, 17 * MIB, 413],
    [
      "a function that does not exist",
      "POST",
      "/functions/v1/constructor",
      { ...json, "Content-Length": String(8 * MIB) },
      8 * MIB,
      404,
    ],
    [
      "an object over the size limit, found while reading",
      "POST",
      `/storage/v1/object/audio/${ada.id}/big/recording.ogg`,
      { ...auth, "Content-Type": "audio/ogg" },
      4 * MIB,
      413,
    ],
    ["a chunk at a stale offset", "PATCH", stale, chunkHeaders(6 * MIB, 6 * MIB), 6 * MIB, 409],
  ];
  for (const [name, method, path, headers, size, status] of cases) {
    assert.deepEqual(await sendSlowly(method, path, headers, size), { status, sendError: null }, name);
  }
  assert.equal((await call("GET", "/rest/v1/notes?select=id", { token: ada.session.access_token })).status, 200);
});

test("six chunks at one offset at once: one is taken, every other one is answered 409", async () => {
  const size = 6 * MIB;
  const location = await createUpload(`${ada.id}/race/recording.ogg`, 2 * size);
  const answers = await Promise.all(
    Array.from({ length: 6 }, () => sendSlowly("PATCH", location, chunkHeaders(0, size), size)),
  );
  assert.deepEqual(
    answers.map((answer) => answer.sendError),
    Array(6).fill(null),
  );
  assert.deepEqual(answers.map((answer) => answer.status).sort(), [204, 409, 409, 409, 409, 409]);
  const probed = await fetch(base + location, {
    method: "HEAD",
    headers: { apikey: KEY, ...auth, "Tus-Resumable": "1.0.0" },
  });
  assert.equal(probed.headers.get("upload-offset"), String(size));
});

test("a refused body past the discard bound loses its connection, and the server goes on", async () => {
  const size = DISCARD_BYTES + 32 * MIB;
  const answer = await sendSlowly(
    "POST",
    "/rest/v1/notes",
    { ...auth, "Content-Type": "application/json", "Content-Length": String(size) },
    size,
    { paced: false },
  );
  assert.notEqual(answer.sendError, null, "the server stopped reading");
  assert.equal((await call("GET", "/rest/v1/notes?select=id", { token: ada.session.access_token })).status, 200);
});
