// Account deletion, feedback tickets and speaker profiles: each user reaches
// only their own rows and objects.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { beforeEach, describe, test } from "node:test";
import { backend, base, call, id, KEY, seedUsers, useBackend } from "./harness.js";

useBackend();

let ada;
let bob;
const as = (user) => ({ token: user.session.access_token });

async function upload(user, bucket, name, contentType) {
  const response = await fetch(`${base}/storage/v1/object/${bucket}/${name}`, {
    method: "POST",
    headers: { apikey: KEY, Authorization: `Bearer ${user.session.access_token}`, "Content-Type": contentType },
    body: "bytes",
  });
  assert.equal(response.status, 200, await response.text());
}

// Rows naming the user in every table that has an owner column, by table.
async function rowsOf(userId) {
  const { db } = backend.context;
  const { rows: columns } = await db.query(
    "select table_schema, table_name, column_name from information_schema.columns where table_schema in ('public', 'auth', 'storage') and column_name in ('user_id', 'owner', 'owner_id') and (table_schema, table_name) in (select table_schema, table_name from information_schema.tables where table_type = 'BASE TABLE')",
  );
  const counts = {
    "auth.users": (await db.query("select count(*)::int as n from auth.users where id = $1", [userId])).rows[0].n,
  };
  for (const { table_schema: schema, table_name: table, column_name: column } of columns) {
    const { rows } = await db.query(`select count(*)::int as n from "${schema}"."${table}" where "${column}" = $1`, [
      userId,
    ]);
    counts[`${schema}.${table}`] = rows[0].n;
  }
  return counts;
}

async function objectFiles(userId) {
  const { rows } = await backend.context.db.query(
    "select file_id::text as file from storage.objects where owner = $1",
    [userId],
  );
  return rows.map((row) => backend.context.files.objectPath(row.file));
}

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
});

describe("delete-account", () => {
  test("leaves nothing of the caller and touches nobody else", async () => {
    for (const [user, n] of [
      [ada, 0],
      [bob, 10],
    ]) {
      await call("POST", "/__test/seed", {
        body: {
          rows: {
            user_settings: [{ user_id: user.id }],
            notes: [{ id: id(n + 1), user_id: user.id, title: "Standup" }],
            labels: [{ id: id(n + 2), user_id: user.id, name: "Work" }],
            note_labels: [{ note_id: id(n + 1), label_id: id(n + 2), user_id: user.id }],
            speaker_profiles: [{ id: id(n + 3), user_id: user.id, display_name: "Grace" }],
            note_speakers: [{ note_id: id(n + 1), raw_label: "A", speaker_profile_id: id(n + 3), user_id: user.id }],
          },
        },
      });
      await upload(user, "audio", `${user.id}/1/recording.ogg`, "audio/ogg");
      await upload(user, "feedback-screenshots", `${user.id}/1_0.png`, "image/png");
      const sent = await call("POST", "/functions/v1/submit-feedback", {
        ...as(user),
        body: { subject: "s", message: "m", screenshotPaths: [`${user.id}/1_0.png`] },
      });
      assert.equal(sent.status, 200);
    }
    // Bob's copy of a note Ada shared outlives her note.
    await call("POST", "/__test/seed", {
      body: { rows: { notes: [{ id: id(20), user_id: bob.id, title: "Imported", source_note_id: id(1) }] } },
    });
    const adaFiles = await objectFiles(ada.id);
    const bobFiles = await objectFiles(bob.id);
    const bobBefore = await rowsOf(bob.id);
    assert.ok(Object.values(await rowsOf(ada.id)).filter((n) => n > 0).length >= 8);

    assert.deepEqual((await call("POST", "/functions/v1/delete-account", as(ada))).body, { success: true });

    const left = Object.entries(await rowsOf(ada.id)).filter(([, n]) => n > 0);
    assert.deepEqual(left, []);
    assert.deepEqual(adaFiles.filter(existsSync), []);
    assert.deepEqual(await rowsOf(bob.id), bobBefore);
    assert.deepEqual(bobFiles.filter(existsSync), bobFiles);
    assert.equal(
      (
        await call("POST", "/auth/v1/token?grant_type=password", {
          body: { email: "ada@example.test", password: "pass-123" },
        })
      ).status,
      400,
    );
    assert.equal(
      (
        await call("POST", "/auth/v1/token?grant_type=password", {
          body: { email: "bob@example.test", password: "pass-123" },
        })
      ).status,
      200,
    );
  });

  test("a write with a token issued before the deletion is answered 401, whichever way it comes", async () => {
    assert.equal((await call("POST", "/functions/v1/delete-account", { ...as(ada), body: {} })).status, 200);
    const stored = await fetch(`${base}/storage/v1/object/audio/${ada.id}/late.ogg`, {
      method: "POST",
      headers: { apikey: KEY, Authorization: `Bearer ${ada.session.access_token}`, "Content-Type": "audio/ogg" },
      body: "OggS",
    });
    const row = await call("POST", "/rest/v1/notes", { ...as(ada), body: { title: "Late" } });
    const writes = [
      ["an object", stored.status, await stored.json()],
      ["a row", row.status, row.body],
    ];
    for (const [what, status, body] of writes) {
      assert.equal(status, 401, `${what}: ${JSON.stringify(body)}`);
      assert.equal(body.message, "The account no longer exists: sign in again", what);
    }
  });

  test("a write whose session was checked just before the deletion is answered 401 in each interface's words", async () => {
    const gone = "The account no longer exists: sign in again";
    const rest = { code: "PGRST301", details: null, hint: null, message: gone };
    const post = (path, body) => call("POST", path, { ...as(ada), body });
    const storeObject = async () => {
      const response = await fetch(`${base}/storage/v1/object/audio/${ada.id}/late.ogg`, {
        method: "POST",
        headers: { apikey: KEY, Authorization: `Bearer ${ada.session.access_token}`, "Content-Type": "audio/ogg" },
        body: "OggS",
      });
      return { status: response.status, body: await response.json() };
    };
    const writes = [
      ["a row", () => post("/rest/v1/notes", { title: "Late" }), rest],
      ["a procedure", () => post("/rest/v1/rpc/create_api_key", { p_name: "Late" }), rest],
      ["a ticket", () => post("/functions/v1/submit-feedback", { message: "Late" }), { error: gone }],
      [
        "a calendar",
        () => post("/functions/v1/calendar-auth", { action: "connect", code: "c", redirectUri: "http://127.0.0.1/" }),
        { error: gone },
      ],
      ["an object", storeObject, { statusCode: "401", error: "Unauthorized", message: gone }],
    ];
    assert.equal((await post("/functions/v1/delete-account", {})).status, 200);
    // The deletion lands between the session check and the write: the row refers to no user.
    const { sessions } = backend.context;
    const isLive = sessions.isLive;
    sessions.isLive = async () => true;
    try {
      for (const [what, write, body] of writes) {
        const answer = await write();
        assert.deepEqual([answer.status, answer.body], [401, body], what);
      }
    } finally {
      sessions.isLive = isLive;
    }
  });

  test("is refused without a session", async () => {
    for (const name of ["delete-account", "submit-feedback"]) {
      const anon = await call("POST", `/functions/v1/${name}`, { body: { message: "hi" } });
      assert.deepEqual([anon.status, anon.body], [401, { error: "Unauthorized" }]);
    }
    assert.equal((await rowsOf(ada.id))["auth.users"], 1);
  });
});

describe("submit-feedback", () => {
  test("stores a ticket with its screenshots that only its owner reads", async () => {
    await upload(ada, "feedback-screenshots", `${ada.id}/5_0.png`, "image/png");
    await upload(ada, "feedback-screenshots", `${ada.id}/5_1.jpg`, "image/jpeg");
    const body = {
      category: "bug",
      subject: " Crash ",
      message: " It crashed ",
      screenshotPaths: [`${ada.id}/5_0.png`, `${ada.id}/5_1.jpg`],
    };
    const sent = await call("POST", "/functions/v1/submit-feedback", { ...as(ada), body });
    assert.equal(sent.status, 200);
    assert.equal(sent.body.success, true);
    const columns = "id,category,subject,message,status,screenshot_paths";
    assert.deepEqual((await call("GET", `/rest/v1/support_tickets?select=${columns}`, as(ada))).body, [
      {
        id: sent.body.ticketId,
        category: "bug",
        subject: "Crash",
        message: "It crashed",
        status: "open",
        screenshot_paths: body.screenshotPaths,
      },
    ]);
    assert.deepEqual((await call("GET", "/rest/v1/support_tickets", as(bob))).body, []);
    assert.deepEqual((await call("GET", "/rest/v1/support_tickets")).body, []);
    // The ticket is the backend's to write: its owner cannot change or add one.
    assert.equal(
      (
        await call("PATCH", `/rest/v1/support_tickets?id=eq.${sent.body.ticketId}`, {
          ...as(ada),
          body: { status: "resolved" },
        })
      ).status,
      403,
    );
    assert.equal((await call("POST", "/rest/v1/support_tickets", { ...as(ada), body: { message: "x" } })).status, 403);
  });

  test("refuses bad input", async () => {
    await upload(ada, "feedback-screenshots", `${ada.id}/6_0.png`, "image/png");
    await upload(ada, "feedback-screenshots", `${ada.id}/6_1.png`, "application/pdf");
    await upload(bob, "feedback-screenshots", `${bob.id}/6_0.png`, "image/png");
    const own = `${ada.id}/6_0.png`;
    const cases = [
      ["no message", { subject: "s", message: "  " }],
      ["a subject over 120 characters", { subject: "s".repeat(121), message: "m" }],
      ["a message over 2000 characters", { subject: "s", message: "m".repeat(2001) }],
      ["four screenshots", { subject: "s", message: "m", screenshotPaths: [own, own, own, own] }],
      ["a path that is no list", { subject: "s", message: "m", screenshotPaths: own }],
      ["a path naming no object", { subject: "s", message: "m", screenshotPaths: [`${ada.id}/7_0.png`] }],
      ["another user's screenshot", { subject: "s", message: "m", screenshotPaths: [`${bob.id}/6_0.png`] }],
      ["a document named as a picture", { subject: "s", message: "m", screenshotPaths: [`${ada.id}/6_1.png`] }],
    ];
    for (const [what, body] of cases) {
      const answer = await call("POST", "/functions/v1/submit-feedback", { ...as(ada), body });
      assert.equal(answer.status, 400, what);
      assert.equal(typeof answer.body.error, "string", what);
    }
    assert.deepEqual((await call("GET", "/__test/tables/support_tickets")).body, []);
  });
});

describe("speaker profiles", () => {
  test("are read and changed by their owner only", async () => {
    await call("POST", "/__test/seed", {
      body: {
        rows: {
          speaker_profiles: [
            { id: id(1), user_id: ada.id, display_name: "Me", match_count: 3 },
            { id: id(2), user_id: ada.id, display_name: "Grace", is_primary: true },
            { id: id(3), user_id: bob.id, display_name: "Bob" },
          ],
        },
      },
    });
    const patch = (user, rowId, body) =>
      call("PATCH", `/rest/v1/speaker_profiles?id=eq.${rowId}`, {
        ...as(user),
        body,
        headers: { Prefer: "return=representation" },
      });
    const columns = "id,display_name,is_active,is_primary,match_count,created_at,updated_at";
    const read = async (user) =>
      (
        await call(
          "GET",
          `/rest/v1/speaker_profiles?select=${columns}&is_active=eq.true&order=is_primary.desc,match_count.desc.nullslast,display_name.asc`,
          as(user),
        )
      ).body;
    assert.deepEqual(
      (await read(ada)).map((p) => p.display_name),
      ["Grace", "Me"],
    );
    assert.deepEqual(
      (await read(bob)).map((p) => p.display_name),
      ["Bob"],
    );

    // Mark as me: the other primary first, then this one; two at once are refused.
    assert.equal((await patch(ada, id(1), { is_primary: true })).status, 409);
    assert.equal((await patch(ada, id(2), { is_primary: false })).status, 200);
    assert.equal((await patch(ada, id(1), { is_primary: true })).status, 200);
    assert.equal((await patch(ada, id(1), { display_name: "Ada" })).status, 200);
    assert.equal((await patch(ada, id(1), { display_name: "   " })).status, 400);
    assert.equal((await patch(ada, id(2), { is_active: false, is_primary: false })).status, 200);
    assert.deepEqual(
      (await read(ada)).map((p) => [p.display_name, p.is_primary]),
      [["Ada", true]],
    );

    // Bob neither changes Ada's profiles nor moves his own to her.
    assert.deepEqual((await patch(bob, id(1), { display_name: "Taken" })).body, []);
    assert.equal((await patch(bob, id(3), { user_id: ada.id })).status, 403);
    assert.equal(
      (await call("GET", "/__test/tables/speaker_profiles")).body.find((p) => p.id === id(1)).display_name,
      "Ada",
    );
  });
});
