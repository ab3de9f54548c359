// API keys (created once through the procedure, kept as a digest, revoked
// for good) and the webhook endpoint (one per user, its secret its owner's alone),
// each for its owner only.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { beforeEach, test } from "node:test";
import { call, seedUsers, useBackend } from "./harness.js";

useBackend();

const KEY_COLUMNS = "id,name,key_prefix,last_four,created_at,last_used_at,revoked_at";
const HOOK_COLUMNS = "id,url,has_secret,events,enabled,created_at,last_delivery_at,last_delivery_status";

let ada;
let bob;
const as = (user) => (user ? { token: user.session.access_token } : {});
const createKey = (name, user = ada) =>
  call("POST", "/rest/v1/rpc/create_api_key", { ...as(user), body: { p_name: name } });
const listKeys = async (user) =>
  (await call("GET", `/rest/v1/api_keys?select=${KEY_COLUMNS}&revoked_at=is.null&order=created_at.desc`, as(user)))
    .body;
const revoke = (id, user = ada) =>
  call("PATCH", `/rest/v1/api_keys?id=eq.${id}`, {
    ...as(user),
    body: { revoked_at: new Date().toISOString() },
    headers: { Prefer: "return=representation" },
  });

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
});

test("a key is answered in full once and kept only as its digest, listed and revoked by its owner alone", async () => {
  const created = await createKey("  Production CLI  ");
  assert.equal(created.status, 200);
  const [key] = created.body;
  assert.match(key.key, /^nemba_sk_live_[0-9a-f]{64}$/);
  assert.deepEqual([key.name, key.prefix, key.last_four], ["Production CLI", key.key.slice(0, 18), key.key.slice(-4)]);

  const [stored] = (await call("GET", "/__test/tables/api_keys")).body;
  assert.equal(stored.key_digest, createHash("sha256").update(key.key).digest("hex"));
  assert.ok(!JSON.stringify(stored).includes(key.key), "the full key is not stored");
  assert.deepEqual(await listKeys(ada), [
    {
      id: key.id,
      name: "Production CLI",
      key_prefix: key.prefix,
      last_four: key.last_four,
      created_at: key.created_at,
      last_used_at: null,
      revoked_at: null,
    },
  ]);
  assert.deepEqual(await listKeys(bob), []);

  assert.deepEqual((await revoke(key.id, bob)).body, [], "another user cannot revoke it");
  assert.equal((await revoke(key.id)).status, 200);
  assert.deepEqual(await listKeys(ada), []);
  const unrevoke = await call("PATCH", `/rest/v1/api_keys?id=eq.${key.id}`, {
    ...as(ada),
    body: { revoked_at: null },
    headers: { Prefer: "return=representation" },
  });
  assert.deepEqual(unrevoke.body, [], "a revoked key stays revoked");
  const rename = await call("PATCH", `/rest/v1/api_keys?id=eq.${key.id}`, { ...as(ada), body: { name: "Other" } });
  assert.equal(rename.status, 403);
  const forged = await call("POST", "/rest/v1/api_keys", {
    ...as(ada),
    body: { name: "Forged", key_prefix: "x", last_four: "x", key_digest: "x" },
  });
  assert.equal(forged.status, 403, "keys are made only by the procedure");
});

test("creating refuses bad names, other arguments, a 26th active key and a caller without a session", async () => {
  for (const name of ["   ", "x".repeat(81), null])
    assert.equal((await createKey(name)).body.code, "22023", `name ${JSON.stringify(name)}`);
  const other = await call("POST", "/rest/v1/rpc/create_api_key", {
    ...as(ada),
    body: { p_name: "A", p_user_id: bob.id },
  });
  assert.equal(other.status, 404);
  assert.equal((await call("POST", "/rest/v1/rpc/no_such_procedure", { ...as(ada), body: {} })).status, 404);

  const ids = [];
  for (let i = 0; i < 25; i += 1) ids.push((await createKey(`key ${i}`)).body[0].id);
  const refused = await createKey("one too many");
  assert.equal(refused.body.code, "53400");
  assert.equal((await createKey("Bob's first", bob)).status, 200, "the limit is per user");
  await revoke(ids[0]);
  assert.equal((await createKey("after a revoke")).status, 200);

  assert.equal((await createKey("anonymous", null)).status, 401);
  assert.equal((await call("GET", "/rest/v1/webhook_endpoints?select=id", {})).status, 401);
});

test("the webhook endpoint: one per owner, https only, its secret its owner's alone, edited and deleted by its owner", async () => {
  const write = (method, path, body, user = ada) =>
    call(method, path, { ...as(user), body, headers: { Prefer: "return=representation" } });
  const made = await write("POST", `/rest/v1/webhook_endpoints?select=${HOOK_COLUMNS}`, {
    user_id: ada.id,
    url: "https://hooks.example.com/webhooks/nemba",
    secret: "s3cret",
    events: ["note.created", "note.failed"],
    enabled: true,
  });
  assert.equal(made.status, 201);
  const [hook] = made.body;
  assert.deepEqual([hook.has_secret, hook.events, hook.enabled], [true, ["note.created", "note.failed"], true]);

  const again = await write("POST", "/rest/v1/webhook_endpoints", {
    user_id: ada.id,
    url: "https://other.example.com/",
  });
  assert.equal(again.body.code, "23505");
  for (const [body, why] of [
    [{ user_id: bob.id, url: "http://hooks.example.com/" }, "plain http"],
    [{ user_id: bob.id, url: "https:///nohost" }, "no host"],
    [{ user_id: bob.id, url: "https://hooks.example.com/", events: [] }, "no event"],
    [{ user_id: bob.id, url: "https://hooks.example.com/", events: ["note.deleted"] }, "unknown event"],
  ]) {
    assert.equal((await write("POST", "/rest/v1/webhook_endpoints", body, bob)).status, 400, why);
  }
  assert.equal(
    (await write("POST", "/rest/v1/webhook_endpoints", { user_id: ada.id, url: "https://x.example.com/" }, bob)).status,
    403,
    "not for another user",
  );
  assert.deepEqual(
    (await call("GET", "/rest/v1/webhook_endpoints?select=id,secret", as(bob))).body,
    [],
    "another user reads neither the row nor its secret",
  );
  assert.deepEqual(
    (await write("PATCH", `/rest/v1/webhook_endpoints?id=eq.${hook.id}`, { enabled: false }, bob)).body,
    [],
  );
  assert.deepEqual((await write("DELETE", `/rest/v1/webhook_endpoints?id=eq.${hook.id}`, undefined, bob)).body, []);

  const edited = await write("PATCH", `/rest/v1/webhook_endpoints?id=eq.${hook.id}&select=${HOOK_COLUMNS}`, {
    url: "HTTPS://hooks.example.com/v2",
    secret: null,
    enabled: false,
  });
  assert.deepEqual(
    [edited.body[0].url, edited.body[0].has_secret, edited.body[0].enabled],
    ["HTTPS://hooks.example.com/v2", false, false],
  );
  assert.equal((await write("DELETE", `/rest/v1/webhook_endpoints?id=eq.${hook.id}&select=id`)).body.length, 1);
  assert.deepEqual((await call("GET", "/rest/v1/webhook_endpoints?select=id", as(ada))).body, []);
});
