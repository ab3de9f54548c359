// The same request sent eight times at once ends as one of them alone would:
// what a retry of a lost answer, two windows or a double click send. And a
// spent refresh token presented again soon answers the session it made.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { sessionStore } from "../src/sessions.js";
import { backend, call, id, seedUsers, useBackend } from "./harness.js";
import { createUpload, patch, send } from "./storage-requests.js";

useBackend();
const AT_ONCE = 8;

let ada;
let bob;
beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
});

const rows = async (sql, params = []) => (await backend.context.db.query(sql, params)).rows;
const count = async (sql, params = []) => (await rows(`select count(*)::int as n from ${sql}`, params))[0].n;
const fn = (name, user, body) => call("POST", `/functions/v1/${name}`, { token: user?.session.access_token, body });
const seedNotes = (...notes) =>
  call("POST", "/__test/seed", {
    body: { rows: { notes: notes.map((n) => ({ user_id: ada.id, status: "ready", ...n })) } },
  });
const statuses = (answers) => answers.map((a) => a.status).sort();
/** The one value every answer carries; with `succeeded`, every answer is also a 200. */
function theOne(answers, pick, succeeded = false) {
  if (succeeded) assert.deepEqual(statuses(answers), Array(AT_ONCE).fill(200));
  const values = new Set(answers.map(pick));
  assert.equal(values.size, 1, `answers differ: ${[...values].join(", ")}`);
  return [...values][0];
}

describe("eight of the same request at once", () => {
  const BYTES = Buffer.from("x".repeat(64 * 1024));
  const cases = [
    {
      name: "name one speaker",
      prepare: () => seedNotes({ id: id(1) }),
      send: () => fn("speakers", ada, { note_id: id(1), raw_label: "SPEAKER_0", display_name: "Grace" }),
      async check(answers) {
        const profile = theOne(answers, (a) => a.body.profile.id, true);
        assert.equal(await count("public.speaker_profiles"), 1);
        assert.deepEqual(await rows("select id, match_count from public.speaker_profiles"), [
          { id: profile, match_count: 1 },
        ]);
      },
    },
    {
      name: "share one note to one address",
      prepare: () => seedNotes({ id: id(1) }),
      send: () => fn("share-note", ada, { note_id: id(1), access_mode: "only_invited", emails: ["bob@example.test"] }),
      async check(answers) {
        const token = theOne(answers, (a) => a.body.share.share_token, true);
        assert.deepEqual(await rows("select share_token, invited_emails from public.note_shares"), [
          { share_token: token, invited_emails: ["bob@example.test"] },
        ]);
        assert.equal(await count("auth.retired_share_tokens"), 0);
      },
    },
    {
      name: "import one shared note",
      async prepare() {
        await seedNotes({ id: id(1), title: "Plan" });
        const shared = await fn("share-note", ada, { note_id: id(1), access_mode: "anyone_with_link" });
        return shared.body.share.share_token;
      },
      send: (token) => fn("import-shared-note", bob, { token }),
      async check(answers) {
        const copy = theOne(answers, (a) => a.body.note_id, true);
        assert.equal(answers.filter((a) => a.body.already_added === false).length, 1);
        assert.deepEqual(await rows("select id from public.notes where user_id = $1", [bob.id]), [{ id: copy }]);
      },
    },
    {
      name: "create the note of one upload",
      async prepare() {
        const path = `${ada.id}/recording.ogg`;
        const stored = await send("POST", `/storage/v1/object/audio/${path}`, {
          user: ada,
          headers: { "Content-Type": "audio/ogg" },
          body: "ogg",
        });
        assert.equal(stored.status, 200);
        return path;
      },
      send: (storagePath) =>
        fn("create-note-from-upload", ada, { storagePath, source: "mic", durationSec: 5, mimeType: "audio/ogg" }),
      async check(answers) {
        const note = theOne(answers, (a) => a.body.noteId, true);
        assert.deepEqual(await rows("select id from public.notes"), [{ id: note }]);
        assert.equal(await count("public.audio_files"), 1);
      },
    },
    {
      name: "merge",
      prepare: () => seedNotes({ id: id(1), title: "A" }, { id: id(2), title: "B" }),
      send: () => fn("merge-notes", ada, { noteIds: [id(1), id(2)] }),
      async check(answers) {
        const merged = theOne(answers, (a) => a.body.noteId, true);
        assert.deepEqual(await rows("select id from public.notes where title = 'A + B'"), [{ id: merged }]);
        assert.equal(await count("public.notes"), 3);
      },
    },
    {
      name: "refresh one token",
      send: () =>
        call("POST", "/auth/v1/token?grant_type=refresh_token", { body: { refresh_token: ada.session.refresh_token } }),
      async check(answers) {
        theOne(answers, (a) => a.body.refresh_token, true);
        assert.equal(await count("auth.sessions where user_id = $1", [ada.id]), 1);
        assert.equal(await count("auth.refresh_tokens where user_id = $1 and not revoked", [ada.id]), 1);
        const me = await call("GET", "/auth/v1/user", { token: answers[0].body.access_token });
        assert.equal(me.status, 200);
      },
    },
    {
      name: "verify one code",
      async prepare() {
        const email = "new@example.test";
        await fn("auth-send-otp", null, { email, type: "signup", password: "pass-123" });
        return { email, code: (await call("GET", `/__test/last-code?email=${email}`)).body.code };
      },
      send: ({ email, code }) => fn("auth-verify-otp", null, { email, code, type: "signup" }),
      async check(answers) {
        assert.deepEqual(statuses(answers), [200, ...Array(AT_ONCE - 1).fill(400)]);
        assert.equal(await count("auth.users where email = 'new@example.test'"), 1);
      },
    },
    {
      name: "one tus PATCH at one offset",
      async prepare() {
        const created = await createUpload(ada, `${ada.id}/big.ogg`, BYTES.length);
        assert.equal(created.status, 201);
        return created.headers.get("location");
      },
      send: async (location) => {
        const response = await patch(ada, location, 0, BYTES);
        await response.arrayBuffer();
        return { status: response.status };
      },
      async check(answers) {
        assert.equal(answers.filter((a) => a.status === 204).length, 1);
        assert.ok(answers.every((a) => a.status === 204 || a.status === 409));
        const stored = await call("GET", `/__test/storage/objects?bucket=audio`);
        assert.deepEqual(
          stored.body.map((o) => [o.name, o.size]),
          [[`${ada.id}/big.ogg`, BYTES.length]],
        );
        const read = await send("GET", `/storage/v1/object/authenticated/audio/${ada.id}/big.ogg`, { user: ada });
        assert.ok(Buffer.from(await read.arrayBuffer()).equals(BYTES));
      },
    },
  ];
  for (const { name, prepare, send: request, check } of cases) {
    test(name, async () => {
      const given = await prepare?.();
      await check(await Promise.all(Array.from({ length: AT_ONCE }, () => request(given))));
    });
  }
});

describe("a refresh token presented again", () => {
  const refresh = (token) =>
    call("POST", "/auth/v1/token?grant_type=refresh_token", { body: { refresh_token: token } });
  const signedIn = async (session) => (await call("GET", "/auth/v1/user", { token: session.access_token })).status;

  test("soon after answers the session it made, which stays signed in", async () => {
    const first = await refresh(ada.session.refresh_token);
    assert.equal(first.status, 200);
    await new Promise((resolve) => setTimeout(resolve, 100));
    const again = await refresh(ada.session.refresh_token);
    assert.equal(again.status, 200);
    assert.equal(again.body.refresh_token, first.body.refresh_token);
    assert.deepEqual([await signedIn(first.body), await signedIn(again.body)], [200, 200]);
    assert.equal((await refresh(first.body.refresh_token)).status, 200, "the token it gave still works");
  });

  test("after the reuse interval ends the session", async () => {
    let now = Date.now();
    const { db, settings } = backend.context;
    const sessions = sessionStore({ db, settings, clock: () => now });
    const first = await sessions.refresh(ada.session.refresh_token);
    assert.ok(first.session);
    now += settings.refreshReuseSeconds * 1000 - 1000;
    assert.equal(
      (await sessions.refresh(ada.session.refresh_token)).session?.refresh_token,
      first.session.refresh_token,
    );
    now += 2000;
    assert.equal((await sessions.refresh(ada.session.refresh_token)).error, "refresh_token_already_used");
    assert.equal(await signedIn(first.session), 403);
    assert.equal((await refresh(first.session.refresh_token)).status, 400);
  });
});
