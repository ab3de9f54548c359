// A 2 GiB recording uploaded resumably in 6 MiB chunks to a backend started
// as scripts/run starts it (a child with a data folder): the object arrives
// byte for byte and the backend's resident memory stays bounded throughout.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { get } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { startChild } from "../support/child-backend.js";
import { authHeaders, send, signUpFromConsole, uploadResumable } from "../support/client.js";

const LENGTH = 2 * 1024 ** 3;
// Far below the upload's size: a backend that held the object, a chunk list
// or the request bodies would pass it within the first few hundred MiB.
const MEMORY_BOUND_MIB = 320;

test("a 2 GiB resumable upload completes in bounded memory and byte for byte", { timeout: 540_000 }, async () => {
  const work = await mkdtemp(join(tmpdir(), "nemba-large-upload-"));
  const backend = await startChild(["--data", join(work, "data")]);
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, backend.memory().rss)), 100);
  try {
    const user = await signUpFromConsole(backend, "large@example.test");
    // Every chunk differs (its offset leads it), so a chunk stored twice or out of order changes the digest.
    const piece = randomBytes(1024 * 1024);
    const sent = createHash("sha256");
    const chunkAt = (offset, length) =>
      (async function* () {
        for (let at = offset; at < offset + length; ) {
          const n = Math.min(piece.length, offset + length - at);
          const bytes = Buffer.from(piece.subarray(0, n));
          bytes.writeDoubleBE(at, 0);
          sent.update(bytes);
          yield bytes;
          at += n;
        }
      })();
    const name = `${user.id}/large/recording.ogg`;
    await uploadResumable(backend.url, user.token, name, LENGTH, chunkAt);

    const received = createHash("sha256");
    let size = 0;
    const download = await new Promise((resolve, reject) => {
      get(
        `${backend.url}/storage/v1/object/authenticated/audio/${name}`,
        { headers: authHeaders(user.token) },
        (res) => {
          res.on("data", (chunk) => {
            size += chunk.length;
            received.update(chunk);
          });
          res.on("end", () => resolve(res.statusCode));
          res.on("error", reject);
        },
      ).on("error", reject);
    });
    assert.equal(download, 200);
    assert.equal(size, LENGTH);
    assert.equal(received.digest("hex"), sent.digest("hex"));
    const probed = await send(backend.url, "HEAD", `/storage/v1/object/authenticated/audio/${name}`, {
      headers: authHeaders(user.token),
    });
    assert.equal(probed.headers["content-length"], String(LENGTH));
    console.log(`resident memory at most ${peak.toFixed(0)} MiB`);
    assert.ok(peak < MEMORY_BOUND_MIB, `resident memory reached ${peak.toFixed(0)} MiB`);
  } finally {
    clearInterval(sampler);
    await backend.stop();
    await rm(work, { recursive: true, force: true });
  }
});
