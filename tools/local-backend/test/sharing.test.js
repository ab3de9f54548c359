// Sharing: the owner shares a note by address, user name or link; invitees
// and link holders read it; a copy is made once; the name look-ups answer
// only about people the caller shares with.
import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { base, call, id, seedUsers, useBackend } from "./harness.js";

useBackend();

const NOTE = id(401);

let ada;
let bob;
let eve;
const as = (user) => (user ? { token: user.session.access_token } : {});
const share = (body, user = ada) => call("POST", "/functions/v1/share-note", { ...as(user), body });
const viewer = (token, user) =>
  call("GET", `/functions/v1/get-shared-note?token=${encodeURIComponent(token)}`, as(user));
const rpc = (name, body, user) => call("POST", `/rest/v1/rpc/${name}`, { ...as(user), body });

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob, eve] = await seedUsers("ada@example.test", "bob@example.test", "eve@example.test");
  await call("POST", "/__test/seed", {
    body: {
      rows: {
        user_settings: [
          { user_id: ada.id, display_name: "Ada L", username: "ada" },
          { user_id: bob.id, display_name: "Bob B", username: "bob" },
          { user_id: eve.id, display_name: "Eve E", username: "eve" },
        ],
        notes: [{ id: NOTE, user_id: ada.id, title: "Plan", status: "ready", transcript: "We plan." }],
        note_summaries: [{ note_id: NOTE, user_id: ada.id, title: "Plan summary", content: "# Plan" }],
      },
    },
  });
});

test("share by user name, read by the invitee, imported once into the invitee's notes", async () => {
  const first = await share({ note_id: NOTE, access_mode: "only_invited" });
  assert.equal(first.status, 200);
  assert.deepEqual(first.body.share.invited_emails, []);
  assert.match(first.body.share.share_token, /^[A-Za-z0-9_-]{43}$/);

  const shared = await share({
    note_id: NOTE,
    access_mode: "only_invited",
    emails: ["Carol@Example.test"],
    usernames: ["@bob", "nobody"],
  });
  assert.deepEqual(shared.body.share.invited_emails, ["bob@example.test", "carol@example.test"]);
  assert.deepEqual(shared.body.not_found_usernames, ["nobody"]);
  assert.equal(shared.body.share.share_token, first.body.share.share_token);
  const { share_token: token } = shared.body.share;
  assert.deepEqual(
    (await call("GET", `/functions/v1/share-note?note_id=${NOTE}`, as(ada))).body.share.share_token,
    token,
  );

  const read = await viewer(token, bob);
  assert.equal(read.status, 200);
  assert.equal(read.body.note.title, "Plan");
  assert.deepEqual(
    read.body.summaries.map((s) => s.content),
    ["# Plan"],
  );
  assert.deepEqual(read.body.owner, { id: ada.id, display_name: "Ada L", email: "ada@example.test" });
  const listed = await call("GET", "/rest/v1/note_shares?select=share_token,notes(title)", as(bob));
  assert.deepEqual(listed.body, [{ share_token: token, notes: { title: "Plan" } }]);

  const imports = await Promise.all(
    [1, 2, 3].map(() => call("POST", "/functions/v1/import-shared-note", { ...as(bob), body: { token } })),
  );
  assert.deepEqual(
    imports.map((r) => r.status),
    [200, 200, 200],
  );
  const copies = await call(
    "GET",
    `/rest/v1/notes?select=id,title,source_note_id,note_summaries(content)&user_id=eq.${bob.id}`,
    as(bob),
  );
  assert.equal(copies.body.length, 1);
  assert.deepEqual(copies.body[0], {
    id: imports[0].body.note_id,
    title: "Plan",
    source_note_id: NOTE,
    note_summaries: [{ content: "# Plan" }],
  });

  const removed = await call("DELETE", "/functions/v1/share-note", {
    ...as(ada),
    body: { note_id: NOTE, email: "bob@example.test" },
  });
  assert.deepEqual(removed.body.share.invited_emails, ["carol@example.test"]);
  assert.deepEqual((await viewer(token, bob)).body, { access_denied: true, error: "Access restricted" });
});

test("a link share opens for strangers only while the mode says so; going back retires the link, which then answers as restricted", async () => {
  const restricted = { access_denied: true, error: "Access restricted" };
  const link = (await share({ note_id: NOTE, access_mode: "anyone_with_link", emails: ["bob@example.test"] })).body
    .share.share_token;
  assert.equal((await viewer(link, eve)).status, 200);
  assert.equal((await viewer(link, null)).status, 200);
  const back = (await share({ note_id: NOTE, access_mode: "only_invited" })).body.share.share_token;
  assert.notEqual(back, link);
  for (const token of [link, back]) {
    for (const user of [eve, null])
      assert.deepEqual([(await viewer(token, user)).status, (await viewer(token, user)).body], [403, restricted]);
  }
  assert.equal(
    (await call("POST", "/functions/v1/import-shared-note", { ...as(eve), body: { token: back } })).status,
    403,
  );
  // Open to anyone again, the share has its new link only; its invitees still read it through the old one.
  assert.equal((await share({ note_id: NOTE, access_mode: "anyone_with_link" })).body.share.share_token, back);
  assert.equal((await viewer(back, eve)).status, 200);
  assert.deepEqual((await viewer(link, eve)).body, restricted);
  assert.equal((await viewer(link, bob)).status, 200);
});

test("refusals: non-owners, unknown tokens, bad input and missing sessions", async () => {
  const cases = [
    [
      "non-owner shares",
      () => share({ note_id: NOTE, access_mode: "only_invited", emails: ["eve@example.test"] }, eve),
      403,
    ],
    ["non-owner reads the share", () => call("GET", `/functions/v1/share-note?note_id=${NOTE}`, as(eve)), 403],
    [
      "non-owner removes",
      () => call("DELETE", "/functions/v1/share-note", { ...as(eve), body: { note_id: NOTE, email: "x@y.z" } }),
      403,
    ],
    ["unknown note", () => share({ note_id: id(999), access_mode: "only_invited" }), 404],
    ["bad mode", () => share({ note_id: NOTE, access_mode: "public" }), 400],
    ["bad address", () => share({ note_id: NOTE, access_mode: "only_invited", emails: ["nope"] }), 400],
    ["unknown token", () => viewer("no-such-token", bob), 404],
    ["no token", () => call("GET", "/functions/v1/get-shared-note", as(bob)), 400],
    [
      "import unknown token",
      () => call("POST", "/functions/v1/import-shared-note", { ...as(bob), body: { token: "no-such-token" } }),
      404,
    ],
    ["share without session", () => share({ note_id: NOTE, access_mode: "only_invited" }, null), 401],
    ["import without session", () => call("POST", "/functions/v1/import-shared-note", { body: { token: "x" } }), 401],
    ["participants without session", () => rpc("get_share_participants", { emails: [] }, null), 401],
    ["names without session", () => rpc("get_display_names", { user_ids: [] }, null), 401],
    ["names with a non-id", () => rpc("get_display_names", { user_ids: ["1' or '1'='1"] }, ada), 400],
    ["unknown procedure", () => rpc("pg_sleep", {}, ada), 404],
  ];
  for (const [name, run, status] of cases) assert.equal((await run()).status, status, name);
  assert.equal((await call("GET", "/rest/v1/note_shares?select=id", as(eve))).body.length, 0);
});

test("the name look-ups answer only about the caller and the people it shares with", async () => {
  await share({ note_id: NOTE, access_mode: "only_invited", usernames: ["bob"] });
  const everyone = ["ADA@example.test", "bob@example.test", "eve@example.test"];
  const participants = (user) => rpc("get_share_participants", { emails: everyone }, user);
  assert.deepEqual((await participants(ada)).body, [
    { email: "ada@example.test", display_name: "Ada L", username: "ada" },
    { email: "bob@example.test", display_name: "Bob B", username: "bob" },
  ]);
  assert.deepEqual((await participants(eve)).body, [
    { email: "eve@example.test", display_name: "Eve E", username: "eve" },
  ]);
  const names = (user) => rpc("get_display_names", { user_ids: [ada.id, bob.id, eve.id] }, user);
  assert.deepEqual(new Set((await names(bob)).body.map((row) => row.display_name)), new Set(["Ada L", "Bob B"]));
  assert.deepEqual((await names(eve)).body, [{ user_id: eve.id, display_name: "Eve E" }]);
});

/** A question to the assistant about the shared note, or one more in `chatId`; returns the status and the conversation. */
async function ask(user, chatId) {
  const response = await fetch(`${base}/functions/v1/chat`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${user.session.access_token}` },
    body: JSON.stringify(
      chatId ? { chatId, message: "And then?", noteIds: [NOTE] } : { message: "What is the plan?", noteIds: [NOTE] },
    ),
  });
  const text = await response.text();
  const meta = response.ok
    ? JSON.parse(
        text
          .split("\n")
          .find((line) => line.startsWith("data:"))
          .slice(5),
      )
    : null;
  return { status: response.status, chatId: meta?.chatId };
}

test("the assistant answers about a shared note whoever may read it: the owner, invitees, and link readers while their link opens it", async () => {
  const [zed] = await seedUsers("zed@example.test");
  const chats = {};
  /** Each step changes the share (or not), then each user asks anew and in their last conversation. */
  const steps = [
    [
      "invite-only, bob invited",
      () => share({ note_id: NOTE, access_mode: "only_invited", emails: ["bob@example.test"] }),
      { ada: 200, bob: 200, eve: 404, zed: 404 },
    ],
    // Anyone with the link may read, but the assistant answers only those who opened it.
    [
      "link mode",
      () => share({ note_id: NOTE, access_mode: "anyone_with_link" }),
      { ada: 200, bob: 200, eve: 404, zed: 404 },
    ],
    [
      "eve opens the link",
      async (token) => assert.equal((await viewer(token, eve)).status, 200),
      { ada: 200, bob: 200, eve: 200, zed: 404 },
    ],
    [
      "back to invite-only",
      () => share({ note_id: NOTE, access_mode: "only_invited" }),
      { ada: 200, bob: 200, eve: 404, zed: 404 },
    ],
    // The link is a new one: the old one opened no longer counts.
    [
      "link mode again",
      () => share({ note_id: NOTE, access_mode: "anyone_with_link" }),
      { ada: 200, bob: 200, eve: 404, zed: 404 },
    ],
    [
      "eve opens the new link",
      async (token) => assert.equal((await viewer(token, eve)).status, 200),
      { ada: 200, bob: 200, eve: 200, zed: 404 },
    ],
  ];
  const users = { ada, bob, eve, zed };
  let token = null;
  for (const [step, change, expected] of steps) {
    const changed = await change(token);
    token = changed?.body?.share?.share_token ?? token;
    for (const [name, status] of Object.entries(expected)) {
      const fresh = await ask(users[name]);
      assert.equal(fresh.status, status, `${step}: ${name} asks anew`);
      if (chats[name]) assert.equal((await ask(users[name], chats[name])).status, status, `${step}: ${name} asks on`);
      chats[name] = fresh.chatId ?? chats[name];
    }
  }
  const messages = (await call("GET", "/__test/tables/chat_messages")).body;
  assert.ok(!messages.some((m) => m.user_id === zed.id), "nothing was stored for a refused question");
});
