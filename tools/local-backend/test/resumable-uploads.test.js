// Resumable uploads (tus 1.0.0) on a real PostgreSQL server: creation, chunks,
// offsets, refusals and the finished object.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useBackend } from "./harness.js";
import { ada, bob, createUpload, head, patch, send, sendJson, twoUsersEachTest } from "./storage-requests.js";

useBackend();
twoUsersEachTest();

describe("resumable uploads", () => {
  test("create, chunks, resume offsets and the finished object", async () => {
    const name = `${ada.id}/0b5d/recording.ogg`;
    const bytes = Buffer.from(Array.from({ length: 10 }, (_, i) => 65 + i));
    const created = await createUpload(ada, name, bytes.length);
    assert.equal(created.status, 201);
    assert.equal(created.headers.get("tus-resumable"), "1.0.0");
    const location = created.headers.get("location");
    assert.match(location, /^\/storage\/v1\/upload\/resumable\/[0-9a-f-]{36}$/);

    const first = await patch(ada, location, 0, bytes.subarray(0, 6));
    assert.equal(first.status, 204);
    assert.equal(first.headers.get("upload-offset"), "6");
    const again = await patch(ada, location, 0, bytes.subarray(0, 6));
    assert.equal(again.status, 409, "a chunk at a stale offset is refused");
    const probed = await head(ada, location);
    assert.equal(probed.status, 200);
    assert.equal(probed.headers.get("upload-offset"), "6");
    assert.equal(probed.headers.get("upload-length"), "10");
    assert.equal((await head(bob, location)).status, 404, "another user's upload is unknown");
    assert.equal((await patch(bob, location, 6, bytes.subarray(6))).status, 404);

    const last = await patch(ada, location, 6, bytes.subarray(6));
    assert.equal(last.status, 204);
    assert.equal(last.headers.get("upload-offset"), "10");
    assert.equal(
      (await head(ada, location)).headers.get("upload-offset"),
      "10",
      "a finished upload still answers its offset",
    );

    const listed = await sendJson("GET", "/__test/storage/objects?bucket=audio");
    assert.deepEqual(
      listed.body.map(({ name: n, owner, size, content_type, cache_control }) => ({
        n,
        owner,
        size,
        content_type,
        cache_control,
      })),
      [{ n: name, owner: ada.id, size: 10, content_type: "audio/ogg", cache_control: "3600" }],
    );
    const stored = await send("GET", `/storage/v1/object/authenticated/audio/${name}`, { user: ada });
    assert.equal(stored.status, 200);
    assert.deepEqual(Buffer.from(await stored.arrayBuffer()), bytes);
    assert.equal((await send("GET", `/storage/v1/object/authenticated/audio/${name}`, { user: bob })).status, 404);
  });

  test("refusals: size limit, protocol version, caller, folder, media type and length", async () => {
    await sendJson("POST", "/__test/config", { body: { storageFileSizeLimit: 100 } });
    const own = `${ada.id}/x/recording.ogg`;
    assert.equal((await createUpload(ada, own, 101)).status, 413);
    assert.equal((await createUpload(ada, own, 100)).status, 201, "exactly the limit is accepted");
    assert.equal((await createUpload(ada, own, 10, { "Tus-Resumable": "0.2.2" })).status, 412);
    assert.equal((await createUpload(null, own, 10)).status, 401);
    assert.equal((await createUpload(ada, own, 10, { "Upload-Length": "ten" })).status, 400);
    assert.equal(
      (await createUpload(ada, `${bob.id}/x/recording.ogg`, 10)).status,
      403,
      "only the caller's own folder",
    );

    const location = (await createUpload(ada, own, 4)).headers.get("location");
    assert.equal(
      (await patch(ada, location, 0, Buffer.from("ab"), { "Content-Type": "application/octet-stream" })).status,
      415,
    );
    assert.equal((await patch(ada, location, 0, Buffer.from("abcde"))).status, 413, "a chunk past Upload-Length");
    assert.equal(
      (await head(ada, location)).headers.get("upload-offset"),
      "0",
      "a refused chunk leaves nothing behind",
    );
    assert.equal((await head(ada, "/storage/v1/upload/resumable/not-an-id")).status, 404);
  });

  test("a finished upload refuses further chunks and keeps its bytes", async () => {
    const name = `${ada.id}/done/recording.ogg`;
    const bytes = Buffer.from("0123456789");
    const location = (await createUpload(ada, name, bytes.length)).headers.get("location");
    assert.equal((await patch(ada, location, 0, bytes)).status, 204);
    const attempts = [
      ["an empty chunk at the final offset", 10, Buffer.alloc(0)],
      ["a chunk at the final offset", 10, Buffer.from("x")],
      ["the whole upload once more", 0, Buffer.from("abcdefghij")],
    ];
    for (const [what, offset, chunk] of attempts) {
      const refused = await patch(ada, location, offset, chunk);
      assert.equal(refused.status, 409, what);
      assert.equal(refused.headers.get("upload-offset"), "10", what);
    }
    assert.equal((await head(ada, location)).headers.get("upload-offset"), "10");
    const stored = await send("GET", `/storage/v1/object/authenticated/audio/${name}`, { user: ada });
    assert.deepEqual(Buffer.from(await stored.arrayBuffer()), bytes);
    const probed = await send("HEAD", `/storage/v1/object/authenticated/audio/${name}`, { user: ada });
    assert.deepEqual(
      [probed.status, probed.headers.get("content-length"), probed.headers.get("content-type")],
      [200, "10", "audio/ogg"],
    );
    assert.equal((await send("HEAD", `/storage/v1/object/audio/${name}`, { user: bob })).status, 404);
  });
});
