// What the backend refuses: the test surface without its switch and foreign
// pages with it, forged tokens, guessed codes, bad input (answered 4xx,
// never 500) and references to another user's rows.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { after, before, beforeEach, describe, test } from "node:test";
import { createBackend } from "../src/app.js";
import { signJwt } from "../src/jwt.js";
import { readSettings } from "../src/settings.js";
import { startChild } from "../support/child-backend.js";
import { signUpFromConsole } from "../support/client.js";

let backend;
let base;
const KEY = readSettings({}).publicKey;
// Known, so that tokens can be signed as the backend signs them.
const SECRET = randomBytes(32).toString("hex");

before(async () => {
  backend = await createBackend({ ...readSettings({}), testControl: true, jwtSecret: SECRET });
  base = `http://127.0.0.1:${await backend.listen(0)}`;
});
after(() => backend.close());

async function call(method, path, { token, body, raw, headers = {} } = {}) {
  const response = await fetch(base + path, {
    method,
    headers: {
      apikey: KEY,
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  });
  const text = await response.text();
  let parsed = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    // Not JSON: kept as text.
  }
  return { status: response.status, headers: response.headers, body: parsed };
}

async function seedUsers(...emails) {
  const { body } = await call("POST", "/__test/seed", {
    body: { users: emails.map((email) => ({ email, password: "pass-123", session: true })) },
  });
  return body.users;
}

describe("the test-control surface", () => {
  test("is absent without --test-control, where codes go to the console instead", async () => {
    const child = await startChild([]);
    try {
      const probes = [
        ["GET", "/__test/tables/notes"],
        ["POST", "/__test/reset"],
        ["GET", "/__test/last-code?email=ada@example.test"],
        ["GET", "/__test/requests"],
        ["GET", "/__test/storage/objects/audio/x/recording.ogg"],
      ];
      for (const [method, path] of probes)
        assert.equal((await fetch(child.url + path, { method })).status, 404, `${method} ${path}`);

      const password = "a-password-never-printed";
      const user = await signUpFromConsole(child, "Cy@Example.test", password);
      assert.match(user.id, /^[0-9a-f-]{36}$/);
      const printed = child.lines.filter((line) => line.includes("code"));
      assert.equal(printed.length, 1);
      assert.match(printed[0], /^\[local-backend\] sign-up code for cy@example\.test: \d{6}$/);
      assert.ok(
        !child.lines.some((line) => line.includes(password) || line.includes("eyJ")),
        "no password or token on the console",
      );
    } finally {
      await child.stop();
    }
  });

  test("answers only the program's own origin and loopback pages, never *", async () => {
    await call("POST", "/__test/reset");
    await seedUsers("ada@example.test");
    for (const origin of [
      "https://example.com",
      "http://127.0.0.1.example.com",
      "null",
      "http://localhost.example:80",
      "nemba-app://localhost.example",
    ]) {
      const reset = await call("POST", "/__test/reset", { headers: { Origin: origin } });
      assert.equal(reset.status, 403, origin);
      assert.equal(reset.headers.get("access-control-allow-origin"), null, origin);
      const preflight = await fetch(`${base}/__test/tables/notes`, {
        method: "OPTIONS",
        headers: { Origin: origin, "Access-Control-Request-Method": "GET" },
      });
      assert.equal(preflight.status, 403, origin);
      assert.equal(preflight.headers.get("access-control-allow-origin"), null, origin);
    }
    assert.equal((await call("GET", "/__test/tables/support_tickets")).status, 200);
    const users = await backend.context.db.query("select count(*)::int as n from auth.users");
    assert.equal(users.rows[0].n, 1, "a refused reset erased nothing");
    for (const origin of ["nemba-app://localhost", "http://127.0.0.1:5173", "http://localhost:8080"]) {
      const answer = await call("GET", "/__test/tables/notes", { headers: { Origin: origin } });
      assert.deepEqual([answer.status, answer.headers.get("access-control-allow-origin")], [200, origin]);
    }
  });

  test("the request log keeps short digests, secrets blanked", async () => {
    await call("POST", "/__test/reset");
    await call("POST", "/functions/v1/auth-send-otp", {
      body: { email: "dee@example.test", password: "secret-1", type: "signup", note: "x".repeat(10_000) },
    });
    await call("POST", "/functions/v1/auth-send-otp", {
      body: { email: "dee@example.test", password: "secret-1", type: "signup" },
    });
    await call("POST", "/rest/v1/notes", { raw: JSON.stringify({ title: "y".repeat(2 * 1024 * 1024) }) });
    const [long, short, large] = (await call("GET", "/__test/requests")).body.map((entry) => entry.body);
    assert.equal(typeof long, "string");
    assert.ok(long.length <= 4097 && !long.includes("secret-1"), "a long body is cut, secrets blanked first");
    assert.deepEqual(short, { email: "dee@example.test", password: "[redacted]", type: "signup" });
    assert.match(large, /^<\d+ bytes>$/);
  });
});

describe("tokens and codes", () => {
  beforeEach(() => call("POST", "/__test/reset"));

  test("a token signed with the former built-in secret is refused", async () => {
    const [bob] = await seedUsers("bob@example.test");
    const now = Math.floor(Date.now() / 1000);
    const claims = {
      aud: "authenticated",
      role: "authenticated",
      sub: bob.id,
      session_id: "00000000-0000-4000-8000-000000000000",
      iat: now,
      exp: now + 600,
    };
    const forged = signJwt(claims, "nemba-local-development-jwt-secret-not-for-production");
    assert.equal((await call("GET", "/rest/v1/notes?select=*", { token: forged })).status, 401);
    assert.equal(
      (await call("GET", `/storage/v1/object/authenticated/audio/${bob.id}/a/recording.ogg`, { token: forged })).status,
      401,
    );
    assert.equal((await call("GET", "/rest/v1/notes?select=*", { token: bob.session.access_token })).status, 200);
  });

  test("a correctly signed token is refused unless it carries a number of seconds to expire at, still ahead", async () => {
    const [bob] = await seedUsers("bob@example.test");
    const claims = JSON.parse(Buffer.from(bob.session.access_token.split(".")[1], "base64url").toString());
    const ahead = Math.floor(Date.now() / 1000) + 600;
    const { exp: _, ...lasting } = claims;
    const cases = [
      ["the session's own claims, signed anew", claims, 200],
      ["no expiry", lasting, 401],
      ["an expiry as text", { ...lasting, exp: String(ahead) }, 401],
      ["an expiry of null", { ...lasting, exp: null }, 401],
      ["an expiry as a list", { ...lasting, exp: [ahead] }, 401],
      ["an expiry just passed", { ...lasting, exp: Math.floor(Date.now() / 1000) - 1 }, 401],
    ];
    for (const [name, given, status] of cases) {
      const token = signJwt(given, SECRET);
      assert.equal((await call("GET", "/rest/v1/notes?select=*", { token })).status, status, name);
    }
  });

  test("wrong guesses spend a code and lock the address, and a new code does not lift it", async () => {
    const verify = (email, code) =>
      call("POST", "/functions/v1/auth-verify-otp", { body: { email, code, type: "signup" } });
    const send = async (email) => {
      await call("POST", "/functions/v1/auth-send-otp", { body: { email, password: "pass-123", type: "signup" } });
      const { code } = (await call("GET", `/__test/last-code?email=${email}`)).body;
      return { code, wrong: code === "000000" ? "000001" : "000000" };
    };
    const kept = await send("eve@example.test");
    for (let i = 0; i < 4; i++) assert.equal((await verify("eve@example.test", kept.wrong)).status, 400);
    assert.equal((await verify("eve@example.test", kept.code)).status, 200, "four wrong guesses leave the code usable");

    await call("POST", "/__test/config", { body: { codeIntervalSeconds: 0 } });
    const spent = await send("mal@example.test");
    for (let i = 0; i < 5; i++) assert.equal((await verify("mal@example.test", spent.wrong)).status, 400);
    const locked = { error: "Request rate limit reached" };
    assert.deepEqual((await verify("mal@example.test", spent.code)).body, locked, "five wrong guesses spent it");
    const next = await send("mal@example.test");
    assert.deepEqual((await verify("mal@example.test", next.code)).body, locked, "a new code is locked out too");
  });
});

describe("bad input", () => {
  let ada;
  beforeEach(async () => {
    await call("POST", "/__test/reset");
    [ada] = await seedUsers("ada@example.test");
  });

  test("is refused with a 4xx and the dialect's error body, and the server goes on", async () => {
    const token = ada.session.access_token;
    const nested = "[".repeat(100_000) + "]".repeat(100_000);
    const b64 = (text) => Buffer.from(text).toString("base64");
    const tusCreate = (objectName) => ({
      token,
      headers: {
        "Tus-Resumable": "1.0.0",
        "Upload-Length": "3",
        "Upload-Metadata": `bucketName ${b64("audio")},objectName ${b64(objectName)}`,
      },
    });
    const rest = (code) => (body) => body?.code === code;
    // An or/and tree `levels` deep around one condition.
    const tree = (kind, levels, condition = "title.eq.a") =>
      `(${`${kind}(`.repeat(levels - 1)}${condition}${")".repeat(levels - 1)})`;
    // 64 embedded resources, each !inner, and the path of the deepest one.
    const innerEmbeds = `${"id,note_labels!inner(labels!inner(".repeat(32)}id${")".repeat(64)}`;
    const innerPath = Array(32).fill("note_labels.labels").join(".");
    const noteId = "a0000000-0000-4000-8000-000000000001";
    await call("POST", "/__test/seed", { body: { rows: { notes: [{ id: noteId, user_id: ada.id }] } } });
    const storage = (error) => (body) => body?.error === error && /^4\d\d$/.test(body.statusCode);
    const cases = [
      [
        "an object name with NUL",
        "POST",
        `/storage/v1/object/audio/${ada.id}/a%00b.ogg`,
        { token, raw: "abc", headers: { "Content-Type": "audio/ogg" } },
        400,
        storage("Invalid key"),
      ],
      [
        "upload metadata with NUL",
        "POST",
        "/storage/v1/upload/resumable",
        tusCreate(`${ada.id}/a\u0000b.ogg`),
        400,
        storage("Invalid key"),
      ],
      [
        "a broken escape in an object path",
        "GET",
        "/storage/v1/object/audio/%E0%A4%A",
        { token },
        400,
        storage("Invalid key"),
      ],
      ["a broken escape in a table name", "GET", "/rest/v1/no%zztes", { token }, 404, rest("PGRST205")],
      ["is.true on a text column", "GET", "/rest/v1/notes?title=is.true", { token }, 400, rest("42804")],
      [
        "NUL in a filter value",
        "GET",
        "/rest/v1/notes?title=eq.a%00b",
        { token },
        400,
        (body) => typeof body?.code === "string",
      ],
      [
        "on_conflict without a unique index",
        "POST",
        "/rest/v1/notes?on_conflict=title",
        { token, body: { title: "t" }, headers: { Prefer: "resolution=merge-duplicates" } },
        400,
        rest("42P10"),
      ],
      ["JSON nested 100,000 deep", "POST", "/rest/v1/notes", { token, raw: nested }, 400, rest("PGRST102")],
      [
        "JSON nested 100,000 deep to a function",
        "POST",
        "/functions/v1/submit-feedback",
        { token, raw: nested },
        400,
        rest("PGRST102"),
      ],
      ["an array of numbers", "POST", "/rest/v1/notes", { token, body: [1, 2] }, 400, rest("PGRST102")],
      ["null", "POST", "/rest/v1/notes", { token, raw: "null" }, 400, rest("PGRST102")],
      ["a string", "POST", "/rest/v1/notes", { token, body: "note" }, 400, rest("PGRST102")],
      ["an object and a number", "POST", "/rest/v1/notes", { token, body: [{ title: "a" }, 2] }, 400, rest("PGRST102")],
      [
        "a NUL escape in a JSON value",
        "POST",
        "/rest/v1/notes",
        { token, raw: '{"title":"a\\u0000b"}' },
        400,
        (body) => typeof body?.code === "string",
      ],
      [
        "NUL in a function's value",
        "POST",
        "/functions/v1/auth-send-otp",
        { raw: '{"email":"a\\u0000@b.c","type":"reset_password"}' },
        400,
        (body) => typeof body?.error === "string",
      ],
      [
        "NUL in a sign-in address",
        "POST",
        "/auth/v1/token?grant_type=password",
        { raw: '{"email":"a\\u0000@b.c","password":"x"}' },
        400,
        (body) => body?.error_code === "validation_failed",
      ],
      [
        "a PATCH of null",
        "PATCH",
        "/rest/v1/notes?id=eq.00000000-0000-4000-8000-000000000000",
        { token, raw: "null" },
        400,
        rest("PGRST102"),
      ],
      ...["__proto__", "constructor", "toString", "hasOwnProperty", "valueOf"].map((name) => [
        `the function name ${name}`,
        "POST",
        `/functions/v1/${name}`,
        { token, body: {} },
        404,
        (body) => body?.error === `Function ${name} not found`,
      ]),
      ["or nested 3,000 deep", "GET", `/rest/v1/notes?or=${tree("or", 3000)}`, { token }, 400, rest("PGRST100")],
      ["and nested 3,000 deep", "GET", `/rest/v1/notes?and=${tree("and", 3000)}`, { token }, 400, rest("PGRST100")],
      [
        "not.and nested 400 deep",
        "GET",
        `/rest/v1/notes?not.and=${tree("not.and", 400)}`,
        { token },
        400,
        rest("PGRST100"),
      ],
      [
        "embedded resources nested 3,000 deep",
        "GET",
        `/rest/v1/notes?select=${"notes(".repeat(2000)}id${")".repeat(2000)}`,
        { token },
        400,
        rest("PGRST100"),
      ],
      [
        "the deepest statement the limits let through, which the database serves",
        "GET",
        `/rest/v1/notes?select=${innerEmbeds}&not.and=${tree("not.and", 64)}&${innerPath}.not.and=${tree("not.and", 64, "name.eq.a")}`,
        { token },
        200,
        Array.isArray,
      ],
      [
        "a label name of 12,000 characters",
        "POST",
        "/rest/v1/labels",
        { token, body: { name: randomBytes(6000).toString("hex") } },
        400,
        rest("54000"),
      ],
      [
        "a speaker's raw label of 1 MiB",
        "POST",
        "/functions/v1/speakers",
        { token, body: { note_id: noteId, raw_label: randomBytes(512 * 1024).toString("hex"), display_name: "Dee" } },
        400,
        (body) => typeof body?.error === "string",
      ],
    ];
    for (const [name, method, path, options, status, shaped] of cases) {
      const answer = await call(method, path, options);
      assert.equal(answer.status, status, `${name}: ${JSON.stringify(answer.body)}`);
      assert.ok(shaped(answer.body), `${name}: ${JSON.stringify(answer.body)}`);
    }
    const none = await call("POST", "/rest/v1/notes", {
      token,
      body: [],
      headers: { Prefer: "return=representation" },
    });
    assert.deepEqual([none.status, none.body], [201, []], "an empty array inserts nothing");
    assert.deepEqual(
      (await call("GET", "/rest/v1/notes?select=id", { token })).body,
      [{ id: noteId }],
      "no note was made",
    );
    assert.equal((await call("GET", "/__test/requests")).status, 200);
  });
});

describe("references across users", () => {
  let ada;
  let bob;
  const ids = {
    adaAudio: "a0000000-0000-4000-8000-000000000001",
    adaNote: "a0000000-0000-4000-8000-000000000002",
    adaLabel: "a0000000-0000-4000-8000-000000000003",
    adaChat: "a0000000-0000-4000-8000-000000000004",
    bobAudio: "b0000000-0000-4000-8000-000000000001",
    bobNote: "b0000000-0000-4000-8000-000000000002",
    bobShared: "b0000000-0000-4000-8000-000000000003",
    bobLabel: "b0000000-0000-4000-8000-000000000004",
    nowhere: "c0000000-0000-4000-8000-000000000009",
  };
  beforeEach(async () => {
    await call("POST", "/__test/reset");
    [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
    await call("POST", "/__test/seed", {
      body: {
        rows: {
          audio_files: [
            { id: ids.adaAudio, user_id: ada.id, storage_path: `${ada.id}/a/recording.ogg` },
            { id: ids.bobAudio, user_id: bob.id, storage_path: `${bob.id}/b/recording.ogg` },
          ],
          notes: [
            { id: ids.bobNote, user_id: bob.id, audio_file_id: ids.bobAudio },
            { id: ids.bobShared, user_id: bob.id },
            { id: ids.adaNote, user_id: ada.id },
          ],
          note_shares: [{ note_id: ids.bobShared, owner_id: bob.id, invited_emails: ["Ada@Example.test"] }],
          labels: [
            { id: ids.adaLabel, user_id: ada.id, name: "Ada's" },
            { id: ids.bobLabel, user_id: bob.id, name: "Bob's" },
          ],
          chats: [{ id: ids.adaChat, user_id: ada.id, title: "Mine" }],
        },
      },
    });
  });

  test("a row may refer only to the caller's own rows", async () => {
    const token = ada.session.access_token;
    const cases = [
      ["another user's audio file", { audio_file_id: ids.bobAudio }, 403],
      ["another user's note as the source", { source_note_id: ids.bobNote }, 403],
      ["an id that exists nowhere (the same answer)", { audio_file_id: ids.nowhere }, 403],
      ["own rows", { audio_file_id: ids.adaAudio, source_note_id: ids.adaNote }, 201],
    ];
    for (const [name, note, status] of cases)
      assert.equal((await call("POST", "/rest/v1/notes", { token, body: note })).status, status, name);
    const repoint = await call("PATCH", `/rest/v1/notes?id=eq.${ids.adaNote}`, {
      token,
      body: { source_note_id: ids.bobNote },
    });
    assert.deepEqual([repoint.status, repoint.body?.code], [403, "42501"]);
    const marker = await call("POST", "/rest/v1/recording_markers", {
      token,
      body: { note_id: ids.bobNote, user_id: ada.id, type: "tag" },
    });
    assert.equal(marker.status, 403);
    const notes = (await call("GET", "/__test/tables/notes")).body;
    assert.equal(notes.filter((n) => n.user_id === ada.id).length, 2);
    assert.equal(notes.find((n) => n.id === ids.adaNote).source_note_id, null);
  });

  test("a chat and a note's audio files refer only to what the caller may use, and a foreign id answers as one that exists nowhere", async () => {
    const token = ada.session.access_token;
    const chat = `/rest/v1/chats?id=eq.${ids.adaChat}`;
    const note = `/rest/v1/notes?id=eq.${ids.adaNote}`;
    const cases = [
      ["another user's note", chat, { note_id: ids.bobNote }, 403],
      ["an id that exists nowhere as the note", chat, { note_id: ids.nowhere }, 403],
      ["another user's label", chat, { label_id: ids.bobLabel }, 403],
      ["an id that exists nowhere as the label", chat, { label_id: ids.nowhere }, 403],
      ["another user's note among own ones", chat, { note_ids: [ids.adaNote, ids.bobNote] }, 403],
      ["an id that exists nowhere among the notes", chat, { note_ids: [ids.adaNote, ids.nowhere] }, 403],
      ["another user's audio file", note, { audio_file_ids: [ids.adaAudio, ids.bobAudio] }, 403],
      ["an id that exists nowhere as an audio file", note, { audio_file_ids: [ids.nowhere] }, 403],
      [
        "own note and label, and a note shared with the caller",
        chat,
        { note_id: ids.adaNote, label_id: ids.adaLabel, note_ids: [ids.adaNote, ids.bobShared] },
        204,
      ],
      ["own audio files", note, { audio_file_ids: [ids.adaAudio] }, 204],
    ];
    const refusals = new Set();
    for (const [name, path, patch, status] of cases) {
      const answer = await call("PATCH", path, { token, body: patch });
      assert.equal(answer.status, status, `${name}: ${JSON.stringify(answer.body)}`);
      // The same answer but for the table's name.
      if (status === 403)
        refusals.add(JSON.stringify({ ...answer.body, message: answer.body.message.replace(/"\w+"$/, "") }));
    }
    assert.equal(refusals.size, 1, `one answer for every refusal: ${[...refusals].join(" ")}`);
    const [stored] = (await call("GET", "/__test/tables/chats")).body;
    assert.deepEqual(
      [stored.note_id, stored.label_id, stored.note_ids],
      [ids.adaNote, ids.adaLabel, [ids.adaNote, ids.bobShared]],
    );
  });
});
