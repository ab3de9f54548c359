// The local backend's HTTP surface on a real embedded PostgreSQL.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { createBackend } from "../src/app.js";
import { parseQuery } from "../src/rest/query.js";
import { buildSelect } from "../src/rest/sql.js";
import { backend, base, call, KEY, seedUsers, settings, useBackend } from "./harness.js";

useBackend();

describe("REST dialect", () => {
  let ada;
  let bob;
  beforeEach(async () => {
    await call("POST", "/__test/reset");
    [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
    await call("POST", "/__test/seed", {
      body: {
        rows: {
          support_tickets: [
            { user_id: ada.id, subject: "b", category: "bug", created_at: "2026-01-02T00:00:00Z" },
            { user_id: ada.id, subject: "a", category: "help", created_at: "2026-01-01T00:00:00Z" },
            { user_id: ada.id, subject: "c, with comma", category: "feedback", created_at: "2026-01-03T00:00:00Z" },
            { user_id: bob.id, subject: "bob's", category: "bug" },
          ],
          user_settings: [
            { user_id: ada.id, display_name: "Ada", vocabulary: null },
            { user_id: bob.id, display_name: null, vocabulary: "x" },
          ],
        },
      },
    });
  });

  const subjects = async (query) =>
    (
      await call("GET", `/rest/v1/support_tickets?select=subject&${query}`, { token: ada.session.access_token })
    ).body.map((r) => r.subject);

  test("filters, ordering and paging, limited to the caller's rows", async () => {
    const cases = [
      ["order=subject.asc", ["a", "b", "c, with comma"]],
      ["order=created_at.desc", ["c, with comma", "b", "a"]],
      ["category=eq.bug", ["b"]],
      ["category=neq.bug&order=subject", ["a", "c, with comma"]],
      ['subject=in.(a,"c, with comma")&order=subject', ["a", "c, with comma"]],
      ["subject=in.()", []],
      ["order=subject&limit=1&offset=1", ["b"]],
      ["category=eq.bug&subject=eq.b", ["b"]],
    ];
    for (const [query, expected] of cases) assert.deepEqual(await subjects(query), expected, query);
  });

  test("ordering follows the Postgres null rules and the nulls modifiers", async () => {
    const [cy] = await seedUsers("cy@example.test");
    await call("POST", "/__test/seed", { body: { rows: { user_settings: [{ user_id: cy.id, display_name: "Cy" }] } } });
    const table = backend.context.catalog.tables.get("user_settings");
    const order = async (text) => {
      const statement = buildSelect(
        backend.context.catalog,
        table,
        parseQuery(new URLSearchParams(`select=display_name&order=${text}`)),
      );
      return (await backend.context.db.query(statement.text, statement.values)).rows[0].body.map((r) => r.display_name);
    };
    const cases = [
      ["display_name.asc", ["Ada", "Cy", null]],
      ["display_name.desc", [null, "Cy", "Ada"]],
      ["display_name.asc.nullsfirst", [null, "Ada", "Cy"]],
      ["display_name.desc.nullslast", ["Cy", "Ada", null]],
    ];
    for (const [text, expected] of cases) assert.deepEqual(await order(text), expected, text);
  });

  test("is, single objects and counts", async () => {
    const token = ada.session.access_token;
    const isNull = await call("GET", "/rest/v1/user_settings?select=display_name&vocabulary=is.null", { token });
    assert.deepEqual(isNull.body, [{ display_name: "Ada" }]);
    const one = await call("GET", "/rest/v1/user_settings?select=display_name", {
      token,
      headers: { Accept: "application/vnd.pgrst.object+json" },
    });
    assert.deepEqual(one.body, { display_name: "Ada" });
    const none = await call("GET", "/rest/v1/support_tickets?select=*", {
      token,
      headers: { Accept: "application/vnd.pgrst.object+json" },
    });
    assert.equal(none.status, 406);
    assert.equal(none.body.code, "PGRST116");
    const counted = await call("GET", "/rest/v1/support_tickets?select=id&limit=1", {
      token,
      headers: { Prefer: "count=exact" },
    });
    assert.equal(counted.headers.get("content-range"), "0-0/3");
  });

  test("upsert merges on the conflict key, a plain insert clash is 409 23505", async () => {
    const token = ada.session.access_token;
    const upsert = await call("POST", "/rest/v1/user_settings?on_conflict=user_id", {
      token,
      headers: { Prefer: "resolution=merge-duplicates,return=representation" },
      body: { user_id: ada.id, chat_model: "m2" },
    });
    assert.equal(upsert.status, 201);
    assert.equal(upsert.body[0].chat_model, "m2");
    assert.equal(upsert.body[0].display_name, "Ada", "columns not given keep their values");
    const clash = await call("POST", "/rest/v1/user_settings", { token, body: { user_id: ada.id } });
    assert.equal(clash.status, 409);
    assert.equal(clash.body.code, "23505");
    const username = await call("PATCH", `/rest/v1/user_settings?user_id=eq.${bob.id}`, {
      token: bob.session.access_token,
      body: { username: "taken" },
    });
    assert.equal(username.status, 204);
    const taken = await call("PATCH", `/rest/v1/user_settings?user_id=eq.${ada.id}`, {
      token,
      body: { username: "taken" },
    });
    assert.equal(taken.status, 409);
  });

  test("row rules: another user's rows are neither seen nor written", async () => {
    const token = ada.session.access_token;
    const foreign = await call("POST", "/rest/v1/user_settings?on_conflict=user_id", {
      token,
      headers: { Prefer: "resolution=merge-duplicates" },
      body: { user_id: bob.id, chat_model: "hijack" },
    });
    assert.equal(foreign.status, 403);
    assert.equal(foreign.body.code, "42501");
    await call("PATCH", `/rest/v1/user_settings?user_id=eq.${bob.id}`, { token, body: { chat_model: "hijack" } });
    await call("DELETE", `/rest/v1/support_tickets?user_id=eq.${bob.id}`, { token });
    const rows = (await call("GET", "/__test/tables/user_settings")).body;
    assert.equal(rows.find((r) => r.user_id === bob.id).chat_model, "auto");
    assert.equal((await call("GET", "/__test/tables/support_tickets")).body.length, 4);
    const anon = await call("GET", "/rest/v1/user_settings?select=*");
    assert.deepEqual(anon.body, []);
  });

  test("input never becomes SQL: unknown names are refused and values stay values", async () => {
    const token = ada.session.access_token;
    const cases = [
      ["/rest/v1/user_settings?select=display_name;drop table user_settings", 400],
      ['/rest/v1/user_settings?order=display_name"desc', 400],
      ["/rest/v1/user_settings?nope=eq.1", 400],
      ["/rest/v1/pg_user?select=*", 404],
      ["/rest/v1/user_settings?display_name=eq.Ada' or '1'='1", 200],
      ["/rest/v1/user_settings?limit=1;select", 400],
    ];
    for (const [path, status] of cases) assert.equal((await call("GET", path, { token })).status, status, path);
    assert.deepEqual((await call("GET", "/rest/v1/user_settings?display_name=eq.Ada' or '1'='1", { token })).body, []);
    assert.equal((await call("GET", "/__test/tables/user_settings")).body.length, 2);
  });
});

describe("auth, functions and the surface", () => {
  beforeEach(() => call("POST", "/__test/reset"));

  test("sign-up by code, password grant, refresh rotation, logout", async () => {
    const send = await call("POST", "/functions/v1/auth-send-otp", {
      body: { email: "New@Example.test ", password: "pass-123", type: "signup" },
    });
    assert.deepEqual(send.body, { success: true });
    const wrong = await call("POST", "/functions/v1/auth-verify-otp", {
      body: { email: "new@example.test", code: "000000x", type: "signup" },
    });
    assert.deepEqual([wrong.status, wrong.body], [400, { error: "Invalid or expired code" }]);
    const { code } = (await call("GET", "/__test/last-code?email=new@example.test")).body;
    assert.equal(
      (
        await call("POST", "/functions/v1/auth-verify-otp", {
          body: { email: "new@example.test", code, type: "signup" },
        })
      ).status,
      200,
    );
    assert.equal(
      (
        await call("POST", "/functions/v1/auth-verify-otp", {
          body: { email: "new@example.test", code, type: "signup" },
        })
      ).status,
      400,
      "a code works once",
    );

    const bad = await call("POST", "/auth/v1/token?grant_type=password", {
      body: { email: "new@example.test", password: "nope" },
    });
    assert.deepEqual([bad.status, bad.body.msg], [400, "Invalid login credentials"]);
    const session = (
      await call("POST", "/auth/v1/token?grant_type=password", {
        body: { email: "new@example.test", password: "pass-123" },
      })
    ).body;
    assert.equal(session.user.email, "new@example.test");
    assert.equal((await call("GET", "/auth/v1/user", { token: session.access_token })).body.id, session.user.id);

    const next = await call("POST", "/auth/v1/token?grant_type=refresh_token", {
      body: { refresh_token: session.refresh_token },
    });
    assert.equal(next.status, 200);
    // A reuse within the interval is a retry; past it, a copied token.
    await call("POST", "/__test/config", { body: { refreshReuseSeconds: 0 } });
    const reused = await call("POST", "/auth/v1/token?grant_type=refresh_token", {
      body: { refresh_token: session.refresh_token },
    });
    assert.equal(reused.body.msg, "Invalid Refresh Token: Already Used");
    const afterReuse = await call("POST", "/auth/v1/token?grant_type=refresh_token", {
      body: { refresh_token: next.body.refresh_token },
    });
    assert.equal(afterReuse.status, 400, "reuse of a spent token ends its session");

    const fresh = (
      await call("POST", "/auth/v1/token?grant_type=password", {
        body: { email: "new@example.test", password: "pass-123" },
      })
    ).body;
    assert.equal((await call("POST", "/auth/v1/logout?scope=global", { token: fresh.access_token })).status, 204);
    assert.equal((await call("GET", "/auth/v1/user", { token: fresh.access_token })).status, 403);
    assert.equal(
      (await call("POST", "/auth/v1/token?grant_type=refresh_token", { body: { refresh_token: fresh.refresh_token } }))
        .status,
      400,
    );
  });

  test("password reset by code ends the old sessions", async () => {
    const [ada] = await seedUsers("ada@example.test");
    assert.equal(
      (
        await call("POST", "/functions/v1/auth-send-otp", {
          body: { email: "nobody@example.test", type: "reset_password" },
        })
      ).status,
      200,
    );
    await call("POST", "/functions/v1/auth-send-otp", { body: { email: "ada@example.test", type: "reset_password" } });
    const { code } = (await call("GET", "/__test/last-code?email=ada@example.test")).body;
    const short = await call("POST", "/functions/v1/auth-verify-otp", {
      body: { email: "ada@example.test", code, type: "reset_password", new_password: "12345" },
    });
    assert.deepEqual(short.body, { error: "Password must be at least 6 characters" });
    assert.equal(
      (
        await call("POST", "/functions/v1/auth-verify-otp", {
          body: { email: "ada@example.test", code, type: "reset_password", new_password: "new-pass" },
        })
      ).status,
      200,
    );
    assert.equal(
      (
        await call("POST", "/auth/v1/token?grant_type=refresh_token", {
          body: { refresh_token: ada.session.refresh_token },
        })
      ).status,
      400,
    );
    assert.equal(
      (
        await call("POST", "/auth/v1/token?grant_type=password", {
          body: { email: "ada@example.test", password: "new-pass" },
        })
      ).status,
      200,
    );
  });

  test("feedback and account deletion act for the caller", async () => {
    const [ada] = await seedUsers("ada@example.test");
    const anon = await call("POST", "/functions/v1/submit-feedback", { body: { message: "hi" } });
    assert.deepEqual([anon.status, anon.body], [401, { error: "Unauthorized" }]);
    const sent = await call("POST", "/functions/v1/submit-feedback", {
      token: ada.session.access_token,
      body: { category: "bug", subject: "s", message: "m" },
    });
    assert.equal(sent.status, 200);
    const tickets = (
      await call("GET", "/rest/v1/support_tickets?select=id,category,screenshot_paths,status", {
        token: ada.session.access_token,
      })
    ).body;
    assert.deepEqual(tickets, [{ id: sent.body.ticketId, category: "bug", screenshot_paths: [], status: "open" }]);
    assert.deepEqual((await call("POST", "/functions/v1/delete-account", { token: ada.session.access_token })).body, {
      success: true,
    });
    assert.deepEqual((await call("GET", "/__test/tables/support_tickets")).body, []);
  });

  test("CORS on every answer, the public key, scripted failures", async () => {
    const preflight = await fetch(`${base}/rest/v1/user_settings`, {
      method: "OPTIONS",
      headers: { Origin: "nemba-app://localhost", "Access-Control-Request-Headers": "apikey,authorization,prefer" },
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get("access-control-allow-headers"), "apikey,authorization,prefer");
    assert.equal(preflight.headers.get("access-control-allow-origin"), "nemba-app://localhost");
    const noKey = await fetch(`${base}/rest/v1/user_settings`, { headers: { Origin: "http://127.0.0.1:5173" } });
    assert.equal(noKey.status, 401);
    assert.equal(noKey.headers.get("access-control-allow-origin"), "http://127.0.0.1:5173");
    assert.match(
      noKey.headers.get("access-control-expose-headers"),
      /Location, Upload-Offset, Upload-Length, Tus-Resumable, Retry-After/,
    );

    await call("POST", "/__test/fail", {
      body: {
        method: "POST",
        path: "/functions/v1/auth-send-otp",
        status: 429,
        body: { error: "Too many requests" },
        headers: { "Retry-After": "3" },
      },
    });
    const limited = await call("POST", "/functions/v1/auth-send-otp", {
      body: { email: "a@b.c", type: "reset_password" },
    });
    assert.deepEqual(
      [limited.status, limited.body, limited.headers.get("retry-after")],
      [429, { error: "Too many requests" }, "3"],
    );
    assert.equal(
      (await call("POST", "/functions/v1/auth-send-otp", { body: { email: "a@b.c", type: "reset_password" } })).status,
      200,
      "once only",
    );
    const log = (await call("GET", "/__test/requests")).body.map((r) => [r.method, r.path, r.status]);
    assert.deepEqual(log.slice(-2), [
      ["POST", "/functions/v1/auth-send-otp", 429],
      ["POST", "/functions/v1/auth-send-otp", 200],
    ]);
  });
});

describe("a data folder", () => {
  test("keeps accounts, the signing secret and stored objects across restarts, whatever a stray schema marker says", async () => {
    const { mkdtemp, readdir, stat, writeFile, rm } = await import("node:fs/promises");
    const { tmpdir } = await import("node:os");
    const { join } = await import("node:path");
    const dataDir = await mkdtemp(join(tmpdir(), "nemba-backend-"));
    // A run a failed check leaves open is closed at the end, so the file still ends.
    const running = new Set();
    const start = async () => {
      const backend = await createBackend({ ...settings, jwtSecret: null, dataDir });
      const server = { close: () => (running.delete(backend), backend.close()) };
      running.add(backend);
      return { server, at: `http://127.0.0.1:${await backend.listen(0)}` };
    };
    const signIn = async (at) => {
      const response = await fetch(`${at}/auth/v1/token?grant_type=password`, {
        method: "POST",
        headers: { apikey: KEY, "Content-Type": "application/json" },
        body: JSON.stringify({ email: "kept@example.test", password: "pass-123" }),
      });
      return { status: response.status, session: await response.json() };
    };
    const objectAt = (at, session) =>
      fetch(`${at}/storage/v1/object/authenticated/audio/${session.user.id}/kept.ogg`, {
        headers: { apikey: KEY, Authorization: `Bearer ${session.access_token}` },
      });
    try {
      const first = await start();
      await fetch(`${first.at}/__test/seed`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ users: [{ email: "kept@example.test", password: "pass-123" }] }),
      });
      const { session } = await signIn(first.at);
      const stored = await fetch(`${first.at}/storage/v1/object/audio/${session.user.id}/kept.ogg`, {
        method: "POST",
        headers: { apikey: KEY, Authorization: `Bearer ${session.access_token}`, "Content-Type": "audio/ogg" },
        body: "OggS",
      });
      assert.equal(stored.status, 200);
      const leftProcessing = "00000000-0000-4000-8000-000000000301";
      const seeded = await fetch(`${first.at}/__test/seed`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          rows: { notes: [{ id: leftProcessing, user_id: session.user.id, status: "processing" }] },
        }),
      });
      assert.equal(seeded.status, 200);
      await first.server.close();
      assert.equal(
        (await stat(join(dataDir, "jwt-secret"))).mode & 0o777,
        0o600,
        "the secret is readable by its owner only",
      );

      const second = await start();
      assert.equal((await signIn(second.at)).status, 200);
      const user = await fetch(`${second.at}/auth/v1/user`, {
        headers: { apikey: KEY, Authorization: `Bearer ${session.access_token}` },
      });
      assert.equal(user.status, 200, "a token of the first run is valid: the secret was kept");
      assert.equal(await (await objectAt(second.at, session)).text(), "OggS");
      const statusOf = async () =>
        (await (await fetch(`${second.at}/__test/tables/notes`)).json()).find((n) => n.id === leftProcessing)?.status;
      for (const started = Date.now(); (await statusOf()) === "processing"; ) {
        assert.ok(Date.now() - started < 10_000, "a note left processing by the first run is finished by the second");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.equal(await statusOf(), "ready");
      await second.server.close();

      await writeFile(join(dataDir, "schema-version"), "an older schema");
      const third = await start();
      assert.equal((await signIn(third.at)).status, 200);
      assert.equal(await (await objectAt(third.at, session)).text(), "OggS");
      assert.equal((await readdir(join(dataDir, "storage", "objects"))).length, 1);
      await third.server.close();
    } finally {
      for (const backend of running) await backend.close();
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});
