// Storage objects, public icons, signed addresses and "create-note-from-upload"
// on a real PostgreSQL server (resumable uploads: resumable-uploads.test.js).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import { signedAddress } from "../src/storage/signed-urls.js";
import { backend, base, until, useBackend } from "./harness.js";
import { ada, bob, createUpload, patch, send, sendJson, twoUsersEachTest } from "./storage-requests.js";

useBackend();
twoUsersEachTest();

describe("objects", () => {
  test("the size limit holds for a direct upload, raw or as a form, with or without a length", async () => {
    await sendJson("POST", "/__test/config", { body: { storageFileSizeLimit: 100 } });
    const direct = (body, headers = {}) =>
      send("POST", `/storage/v1/object/audio/${ada.id}/direct/recording.ogg`, {
        user: ada,
        headers: { "x-upsert": "true", ...headers },
        body,
      });
    const streamed = (length) => new Blob([Buffer.alloc(length, 1)]).stream();
    const form = (length) => {
      const data = new FormData();
      data.append("", new Blob([Buffer.alloc(length, 1)], { type: "audio/ogg" }));
      return data;
    };
    const overLimit = [
      ["one POST", () => direct(Buffer.alloc(101, 1), { "Content-Type": "audio/ogg" })],
      [
        "one POST without a length",
        () =>
          send("POST", `/storage/v1/object/audio/${ada.id}/direct/recording.ogg`, {
            user: ada,
            headers: { "Content-Type": "audio/ogg" },
            body: streamed(101),
            duplex: "half",
          }),
      ],
      ["a multipart form", () => direct(form(101))],
    ];
    for (const [name, upload] of overLimit) {
      const refused = await upload();
      assert.equal(refused.status, 413, name);
      assert.equal((await refused.json()).statusCode, "413", name);
    }
    assert.deepEqual(
      (await sendJson("GET", "/__test/storage/objects?bucket=audio")).body,
      [],
      "nothing over the limit was stored",
    );
    assert.equal((await direct(form(100))).status, 200, "exactly the limit is stored");
  });

  test("a multipart image upload without overwrite, its download, and removal", async () => {
    const name = `${ada.id}/note-1/marker-1.png`;
    const form = () => {
      const data = new FormData();
      data.append("cacheControl", "3600");
      data.append("", new Blob([Buffer.from("PNGDATA")], { type: "image/png" }));
      return data;
    };
    const first = await send("POST", `/storage/v1/object/marker-images/${name}`, {
      user: ada,
      headers: { "x-upsert": "false" },
      body: form(),
    });
    assert.equal(first.status, 200);
    assert.equal((await first.json()).Key, `marker-images/${name}`);
    assert.equal(
      (
        await send("POST", `/storage/v1/object/marker-images/${name}`, {
          user: ada,
          headers: { "x-upsert": "false" },
          body: form(),
        })
      ).status,
      409,
    );
    const got = await send("GET", `/storage/v1/object/marker-images/${name}`, { user: ada });
    assert.equal(got.headers.get("content-type"), "image/png");
    assert.equal(await got.text(), "PNGDATA");
    const removed = await sendJson("DELETE", "/storage/v1/object/marker-images", {
      user: bob,
      body: { prefixes: [name] },
    });
    assert.deepEqual(removed.body, [], "another user removes nothing");
    const mine = await sendJson("DELETE", "/storage/v1/object/marker-images", {
      user: ada,
      body: { prefixes: [name] },
    });
    assert.equal(mine.body.length, 1);
    assert.equal((await send("GET", `/storage/v1/object/marker-images/${name}`, { user: ada })).status, 404);
  });
});

describe("public objects", () => {
  test("the icons bucket answers the web build's drawings to anyone; nothing else is public", async () => {
    const drawing = readFileSync(new URL("../../../web/public/icons/todoist-icon.svg", import.meta.url));
    const marker = `${ada.id}/note-1/marker-1.png`;
    assert.equal(
      (
        await send("POST", `/storage/v1/object/marker-images/${marker}`, {
          user: ada,
          headers: { "Content-Type": "image/png" },
          body: "PNGDATA",
        })
      ).status,
      200,
    );
    const cases = [
      ["an icon by its hosted name", "GET", "icons/todoist-icon.jpg", 200],
      ["its head", "HEAD", "icons/todoist-icon.jpg", 200],
      ["a missing icon", "GET", "icons/nothing-icon.png", 404],
      ["an icon in a folder", "GET", "icons/sub%2Ftodoist-icon.png", 404],
      ["a hidden name", "GET", "icons/.todoist-icon.png", 404],
      ["a way out of the folder", "GET", "icons/..%2F..%2Fpackage.json", 400],
      ["a way out, spelt out", "GET", "icons/%2e%2e%2ficons.js", 400],
      ["another bucket, an icon's name", "GET", "marker-images/todoist-icon.png", 404],
      ["another bucket's object", "GET", `marker-images/${marker}`, 404],
    ];
    for (const [what, method, path, status] of cases) {
      const answer = await fetch(`${base}/storage/v1/object/public/${path}`, { method });
      assert.equal(answer.status, status, what);
      const body = Buffer.from(await answer.arrayBuffer());
      if (status !== 200) {
        assert.equal(answer.headers.get("content-type"), "application/json; charset=utf-8", what);
        assert.equal(JSON.parse(body).statusCode, String(status), what);
        continue;
      }
      assert.equal(answer.headers.get("content-type"), "image/svg+xml", what);
      assert.equal(answer.headers.get("content-length"), String(drawing.length), what);
      assert.match(answer.headers.get("cache-control"), /max-age=\d+/, what);
      assert.deepEqual(body, method === "HEAD" ? Buffer.alloc(0) : drawing, what);
    }
  });
});

describe("create-note-from-upload", () => {
  async function uploaded(user, name) {
    const location = (await createUpload(user, name, 3)).headers.get("location");
    assert.equal((await patch(user, location, 0, Buffer.from("Ogg"))).status, 204);
  }

  const request = (storagePath) => ({
    storagePath,
    source: "mic",
    durationSec: 12,
    fileSizeBytes: 3,
    mimeType: "audio/ogg",
    recordedAt: "2026-12-16T06:00:00.000Z",
  });

  test("creates a note and its audio record for the caller, processed at once unless the user turned that off", async () => {
    const path = `${ada.id}/u1/recording.ogg`;
    await uploaded(ada, path);
    const created = await sendJson("POST", "/functions/v1/create-note-from-upload", { user: ada, body: request(path) });
    assert.equal(created.status, 200);
    const { noteId } = created.body;
    const notes = await sendJson("GET", "/rest/v1/notes?select=*", { user: ada });
    assert.equal(notes.body.length, 1);
    const [note] = notes.body;
    assert.equal(note.id, noteId);
    assert.equal(note.user_id, ada.id);
    assert.equal(note.status, "processing", "transcribing automatically is the default");
    await until(
      "the note to be ready",
      async () =>
        (await sendJson("GET", `/rest/v1/notes?select=status&id=eq.${noteId}`, { user: ada })).body[0].status ===
        "ready",
    );
    assert.equal(Date.parse(note.recorded_at), Date.parse("2026-12-16T06:00:00.000Z"));
    const audio = await sendJson("GET", "/rest/v1/audio_files?select=*", { user: ada });
    assert.deepEqual(
      audio.body.map(({ id, storage_path, source, duration_sec, file_size_bytes, mime_type, user_id }) => ({
        id,
        storage_path,
        source,
        duration_sec,
        file_size_bytes: Number(file_size_bytes),
        mime_type,
        user_id,
      })),
      [
        {
          id: note.audio_file_id,
          storage_path: path,
          source: "mic",
          duration_sec: 12,
          file_size_bytes: 3,
          mime_type: "audio/ogg",
          user_id: ada.id,
        },
      ],
    );
    assert.deepEqual(note.audio_file_ids, [note.audio_file_id]);
    assert.deepEqual(
      (await sendJson("GET", "/rest/v1/notes?select=id", { user: bob })).body,
      [],
      "bob sees none of it",
    );

    const markers = await sendJson("POST", "/rest/v1/recording_markers", {
      user: ada,
      body: [
        {
          id: "6f1c2a7e-0000-4000-8000-000000000001",
          note_id: noteId,
          user_id: ada.id,
          timestamp_sec: 75,
          type: "tag",
          label: "Highlight",
          image_storage_path: null,
          color: null,
        },
      ],
    });
    assert.equal(markers.status, 201);
    const foreign = await sendJson("POST", "/rest/v1/recording_markers", {
      user: bob,
      body: [{ note_id: noteId, user_id: bob.id, timestamp_sec: 1, type: "tag", label: "Highlight" }],
    });
    assert.equal(foreign.status, 403, "no markers on another user's note");

    await sendJson("POST", "/rest/v1/user_settings", { user: bob, body: { user_id: bob.id, auto_transcribe: false } });
    const bobsPath = `${bob.id}/u3/recording.ogg`;
    await uploaded(bob, bobsPath);
    const bobs = await sendJson("POST", "/functions/v1/create-note-from-upload", {
      user: bob,
      body: request(bobsPath),
    });
    const pending = await sendJson("GET", `/rest/v1/notes?select=status&id=eq.${bobs.body.noteId}`, { user: bob });
    assert.deepEqual(pending.body, [{ status: "pending" }]);
  });

  test("refuses another user's object, a missing object, bad values and no session", async () => {
    const bobsPath = `${bob.id}/u2/recording.ogg`;
    await uploaded(bob, bobsPath);
    const cases = [
      ["another user's object", ada, request(bobsPath), 400],
      ["no such object", ada, request(`${ada.id}/none/recording.ogg`), 404],
      ["a negative duration", ada, { ...request(`${ada.id}/none/recording.ogg`), durationSec: -1 }, 400],
      [
        "a recordedAt that is no time",
        ada,
        { ...request(`${ada.id}/none/recording.ogg`), recordedAt: "yesterday" },
        400,
      ],
      ["no session", null, request(bobsPath), 401],
    ];
    for (const [name, user, body, status] of cases) {
      assert.equal(
        (await sendJson("POST", "/functions/v1/create-note-from-upload", { user, body })).status,
        status,
        name,
      );
    }
    assert.deepEqual((await sendJson("GET", "/__test/tables/notes")).body, []);
  });
});

describe("signed addresses", () => {
  const BYTES = "0123456789";
  const name = () => `${ada.id}/note-1/recording.ogg`;

  async function uploadedAndSigned() {
    const put = await send("POST", `/storage/v1/object/audio/${name()}`, {
      user: ada,
      headers: { "Content-Type": "audio/ogg" },
      body: Buffer.from(BYTES),
    });
    assert.equal(put.status, 200);
    const signed = await sendJson("POST", `/storage/v1/object/sign/audio/${name()}`, {
      user: ada,
      body: { expiresIn: 3600 },
    });
    assert.equal(signed.status, 200);
    assert.match(
      signed.body.signedURL,
      new RegExp(`^/object/sign/audio/${name()}\\?token=[\\w-]+\\.[\\w-]+\\.[\\w-]+$`),
    );
    return `/storage/v1${signed.body.signedURL}`;
  }

  test("serve the object to anyone holding them, whole or one byte range", async () => {
    const address = await uploadedAndSigned();
    const cases = [
      [null, 200, null, BYTES],
      ["bytes=0-3", 206, "bytes 0-3/10", "0123"],
      ["bytes=4-6", 206, "bytes 4-6/10", "456"],
      ["bytes=7-", 206, "bytes 7-9/10", "789"],
      ["bytes=-3", 206, "bytes 7-9/10", "789"],
      ["bytes=-20", 206, "bytes 0-9/10", BYTES],
      ["bytes=8-100", 206, "bytes 8-9/10", "89"],
      ["bytes=10-", 416, "bytes */10", null],
      ["bytes=-0", 416, "bytes */10", null],
      ["bytes=5-2", 200, null, BYTES],
      ["bytes=0-1,4-5", 200, null, BYTES],
    ];
    for (const [range, status, contentRange, body] of cases) {
      // No key and no session: an audio element sends neither.
      const answer = await fetch(base + address, { headers: range ? { Range: range } : {} });
      const text = await answer.text();
      assert.equal(answer.status, status, String(range));
      assert.equal(answer.headers.get("content-range"), contentRange, String(range));
      assert.equal(answer.headers.get("accept-ranges"), "bytes", String(range));
      if (body !== null) {
        assert.equal(text, body, String(range));
        assert.equal(answer.headers.get("content-type"), "audio/ogg");
        assert.equal(answer.headers.get("content-length"), String(body.length));
      }
    }
    const download = await send("GET", `/storage/v1/object/audio/${name()}`, {
      user: ada,
      headers: { Range: "bytes=2-4" },
    });
    assert.deepEqual([download.status, await download.text()], [206, "234"], "a signed-in download honours Range too");
  });

  test("are bound to their object and expiry, and only the object's owner may sign", async () => {
    const address = await uploadedAndSigned();
    const token = new URL(address, base).searchParams.get("token");
    const other = `${ada.id}/note-2/recording.ogg`;
    await send("POST", `/storage/v1/object/audio/${other}`, {
      user: ada,
      headers: { "Content-Type": "audio/ogg" },
      body: Buffer.from("other"),
    });
    const { jwtSecret } = backend.context.settings;
    const expired = signedAddress({
      bucket: "audio",
      name: name(),
      expiresIn: 60,
      secret: jwtSecret,
      now: Date.now() - 3_600_000,
    });
    const forged = signedAddress({ bucket: "audio", name: name(), expiresIn: 60, secret: "another secret" });
    const refusals = [
      ["another object", `/storage/v1/object/sign/audio/${other}?token=${token}`],
      ["another bucket", `/storage/v1/object/sign/marker-images/${name()}?token=${token}`],
      ["expired", `/storage/v1${expired}`],
      ["another secret", `/storage/v1${forged}`],
      ["a session token", `/storage/v1/object/sign/audio/${name()}?token=${ada.session.access_token}`],
      ["no token", `/storage/v1/object/sign/audio/${name()}`],
    ];
    for (const [what, path] of refusals) {
      const answer = await fetch(base + path);
      assert.equal(answer.status, 400, what);
      assert.match((await answer.json()).error, /^Invalid(JWT|Signature|Input)$/, what);
    }
    const asSession = await send("GET", "/rest/v1/notes?select=id", { headers: { Authorization: `Bearer ${token}` } });
    assert.equal(asSession.status, 401, "a signed address's token is no session");
    const cases = [
      ["another user's object", bob, { expiresIn: 60 }, 404],
      ["no session", null, { expiresIn: 60 }, 401],
      ["no expiry", ada, {}, 400],
      ["a negative expiry", ada, { expiresIn: -5 }, 400],
    ];
    for (const [what, user, body, status] of cases) {
      assert.equal(
        (await sendJson("POST", `/storage/v1/object/sign/audio/${name()}`, { user, body })).status,
        status,
        what,
      );
    }
    const many = await sendJson("POST", "/storage/v1/object/sign/audio", {
      user: ada,
      body: { expiresIn: 60, paths: [name(), `${bob.id}/x.ogg`] },
    });
    assert.deepEqual(
      many.body.map((s) => [s.path, Boolean(s.signedURL), s.error === null]),
      [
        [name(), true, true],
        [`${bob.id}/x.ogg`, false, false],
      ],
    );
  });
});
