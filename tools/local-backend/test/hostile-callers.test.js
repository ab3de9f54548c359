// What another program, page or account on this machine is refused: stored
// objects that would run on the backend's origin, guessed e-mail codes,
// tokens of sessions that ended, and foreign origins and hosts.
import assert from "node:assert/strict";
import { request } from "node:http";
import { beforeEach, describe, test } from "node:test";
import WebSocket from "ws";
import { codeStore, LOCKED_OUT, TOO_MANY_SENT, TOO_SOON } from "../src/codes.js";
import { MAX_EXPIRY_SECONDS } from "../src/storage/signed-urls.js";
import { base, call, KEY, seedUsers, useBackend } from "./harness.js";
import { FORMS, insertNote, rawSocket } from "./realtime-socket.js";

useBackend();
beforeEach(() => call("POST", "/__test/reset"));

const bearer = (token) => ({ apikey: KEY, Authorization: `Bearer ${token}` });

async function store(user, name, contentType, bytes) {
  const path = `/storage/v1/object/audio/${user.id}/${name}`;
  const response = await fetch(base + path, {
    method: "POST",
    headers: { ...bearer(user.session.access_token), "Content-Type": contentType },
    body: bytes,
  });
  assert.equal(response.status, 200, await response.text());
}

async function signedUrl(user, name, expiresIn = 600) {
  const { status, body } = await call("POST", `/storage/v1/object/sign/audio/${user.id}/${name}`, {
    token: user.session.access_token,
    body: { expiresIn },
  });
  assert.equal(status, 200);
  return `${base}/storage/v1${body.signedURL}`;
}

describe("stored objects", () => {
  test("are served with nosniff and a sandbox, inline only when their type is shown rather than run", async () => {
    const [ada] = await seedUsers("ada@example.test");
    const cases = [
      ["text/html", "attachment"],
      ["Text/HTML; charset=utf-8", "attachment"],
      ["image/svg+xml", "attachment"],
      ["application/javascript", "attachment"],
      ["application/xhtml+xml", "attachment"],
      ["application/octet-stream", "attachment"],
      ["audio/ogg", "inline"],
      ["audio/wav", "inline"],
      ["image/png", "inline"],
      ["text/plain; charset=utf-8", "inline"],
      // Not one media type: stored and served as bytes of no known type.
      ["audio/ogg, text/html", "attachment", "application/octet-stream"],
      ["audio", "attachment", "application/octet-stream"],
    ];
    for (const [i, [type, disposition, served = type]] of cases.entries()) {
      const name = `object-${i}`;
      await store(ada, name, type, "<script>parent.stolen = document.cookie</script>");
      const signed = await fetch(await signedUrl(ada, name));
      const own = await fetch(`${base}/storage/v1/object/authenticated/audio/${ada.id}/${name}`, {
        headers: bearer(ada.session.access_token),
      });
      for (const [how, response] of [
        ["signed", signed],
        ["signed in", own],
      ]) {
        const what = `${type} ${how}`;
        assert.equal(response.status, 200, what);
        assert.equal(response.headers.get("content-type"), served, what);
        assert.equal(response.headers.get("x-content-type-options"), "nosniff", what);
        assert.equal(response.headers.get("content-security-policy"), "sandbox", what);
        assert.equal(response.headers.get("content-disposition").split(";")[0], disposition, what);
        await response.arrayBuffer();
      }
    }
    const ranged = await fetch(await signedUrl(ada, "object-6"), { headers: { Range: "bytes=0-3" } });
    assert.equal(ranged.status, 206, "a player's range of an inline object");
    assert.deepEqual(
      [ranged.headers.get("content-disposition"), ranged.headers.get("content-security-policy")],
      ["inline", "sandbox"],
    );
    assert.equal(await ranged.text(), "<scr");
  });

  test("a signed address lives at most a week, whatever is asked, one object or several", async () => {
    const [ada] = await seedUsers("ada@example.test");
    await store(ada, "a.ogg", "audio/ogg", "x");
    const signedInBatch = async (expiresIn) => {
      const { status, body } = await call("POST", "/storage/v1/object/sign/audio", {
        token: ada.session.access_token,
        body: { expiresIn, paths: [`${ada.id}/a.ogg`] },
      });
      assert.equal(status, 200);
      return `${base}/storage/v1${body[0].signedURL}`;
    };
    const roads = { one: (asked) => signedUrl(ada, "a.ogg", asked), several: signedInBatch };
    for (const [asked, lives] of [
      [60, 60],
      [MAX_EXPIRY_SECONDS, MAX_EXPIRY_SECONDS],
      [10 * 365 * 24 * 3600, MAX_EXPIRY_SECONDS],
    ]) {
      for (const [road, sign] of Object.entries(roads)) {
        const token = new URL(await sign(asked)).searchParams.get("token");
        const claims = JSON.parse(Buffer.from(token.split(".")[1], "base64url"));
        assert.equal(claims.exp - claims.iat, lives, `${road}: asked for ${asked} s`);
      }
    }
    assert.equal(MAX_EXPIRY_SECONDS, 7 * 24 * 3600);
  });
});

describe("e-mail codes", () => {
  const limits = { codeSeconds: 600, codeAttempts: 5, codeLockSeconds: 900, codeIntervalSeconds: 60, codesPerHour: 5 };
  const at = (seconds) => seconds * 1000;

  test("are sent to one address at most once a minute and five times an hour; other addresses are apart", () => {
    let now = 0;
    const codes = codeStore({ settings: limits, clock: () => now });
    const steps = [
      [0, "ada@x.test", null],
      [30, "ada@x.test", { message: TOO_SOON(30), retryAfter: 30 }],
      [30, "bob@x.test", null],
      [59.5, "ada@x.test", { message: TOO_SOON(1), retryAfter: 1 }],
      [60, "ada@x.test", null],
      [120, "ada@x.test", null],
      [180, "ada@x.test", null],
      [240, "ada@x.test", null],
      [300, "ada@x.test", { message: TOO_MANY_SENT, retryAfter: 3300 }],
      [3599, "ada@x.test", { message: TOO_MANY_SENT, retryAfter: 1 }],
      [3600, "ada@x.test", null],
      [3601, "bob@x.test", null],
    ];
    for (const [seconds, email, expected] of steps) {
      now = at(seconds);
      assert.deepEqual(codes.admit(email), expected, `${email} at ${seconds} s`);
    }
  });

  test("wrong guesses count per address across codes, and a new code does not lift the lock-out", () => {
    let now = 0;
    const codes = codeStore({ settings: limits, clock: () => now });
    let code = null;
    const issue = () => {
      code = codes.issue("ada@x.test", "signup", { ok: true });
    };
    const wrong = () => (code === "000000" ? "111111" : "000000");
    const steps = [
      [0, issue],
      [1, () => codes.take("ada@x.test", "signup", wrong()), null],
      [2, () => codes.take("ada@x.test", "signup", wrong()), null],
      [3, () => codes.take("ada@x.test", "signup", wrong()), null],
      // A new code replaces the first and brings no fresh guesses.
      [61, issue],
      [62, () => codes.take("ada@x.test", "signup", wrong()), null],
      [63, () => codes.lockOut("ada@x.test"), null],
      [64, () => codes.take("ada@x.test", "signup", wrong()), null],
      [65, () => codes.lockOut("ada@x.test"), { message: LOCKED_OUT, retryAfter: 899 }],
      // The fifth guess spent the code: the right one finds nothing.
      [66, () => codes.take("ada@x.test", "signup", code), null],
      [70, () => codes.lockOut("bob@x.test"), null],
      [121, issue],
      [122, () => codes.lockOut("ada@x.test"), { message: LOCKED_OUT, retryAfter: 842 }],
      [123, () => codes.take("ada@x.test", "signup", code), null],
      [964, () => codes.lockOut("ada@x.test"), null],
      // After the lock-out the address has its guesses again.
      [964, issue],
      [965, () => codes.take("ada@x.test", "signup", wrong()), null],
      [966, () => codes.take("ada@x.test", "signup", code), { ok: true }],
    ];
    for (const [seconds, step, ...expected] of steps) {
      now = at(seconds);
      const answer = step();
      if (expected.length) assert.deepEqual(answer, expected[0], `step at ${seconds} s`);
    }
  });

  test("are refused over the wire with 429, the service's message and Retry-After, whether or not the account exists", async () => {
    await seedUsers("ada@example.test");
    const send = (email, type) =>
      call("POST", "/functions/v1/auth-send-otp", { body: { email, type, password: "pass-123" } });
    const verify = (email, code) =>
      call("POST", "/functions/v1/auth-verify-otp", {
        body: { email, code, type: "reset_password", new_password: "new-pass-1" },
      });
    for (const email of ["ada@example.test", "nobody@example.test"]) {
      assert.equal((await send(email, "reset_password")).status, 200, email);
      const again = await send(email, "reset_password");
      assert.equal(again.status, 429, email);
      assert.match(again.body.error, /^For security purposes, you can only request this after \d+ seconds\.$/);
      assert.ok(Number(again.headers.get("retry-after")) > 0);
    }
    const { code } = (await call("GET", "/__test/last-code?email=ada@example.test")).body;
    const wrong = code === "000000" ? "000001" : "000000";
    for (let i = 0; i < 5; i++) assert.equal((await verify("ada@example.test", wrong)).status, 400);
    const locked = await verify("ada@example.test", code);
    assert.deepEqual([locked.status, locked.body], [429, { error: "Request rate limit reached" }]);
    assert.equal(
      (
        await call("POST", "/auth/v1/token?grant_type=password", {
          body: { email: "ada@example.test", password: "new-pass-1" },
        })
      ).status,
      400,
    );
  });

  test("an address in two Unicode forms names one account", async () => {
    const composed = "ren\u00e9@example.test";
    const decomposed = "rene\u0301@example.test";
    assert.equal(
      (
        await call("POST", "/functions/v1/auth-send-otp", {
          body: { email: decomposed, password: "pass-123", type: "signup" },
        })
      ).status,
      200,
    );
    const { code } = (await call("GET", `/__test/last-code?email=${encodeURIComponent(composed)}`)).body;
    assert.equal(
      (await call("POST", "/functions/v1/auth-verify-otp", { body: { email: composed, code, type: "signup" } })).status,
      200,
    );
    await call("POST", "/__test/config", { body: { codeIntervalSeconds: 0 } });
    const again = await call("POST", "/functions/v1/auth-send-otp", {
      body: { email: ` ${decomposed.toUpperCase()} `, password: "pass-123", type: "signup" },
    });
    assert.deepEqual([again.status, again.body], [400, { error: "An account with this email already exists" }]);
    for (const email of [composed, decomposed]) {
      const signIn = await call("POST", "/auth/v1/token?grant_type=password", {
        body: { email, password: "pass-123" },
      });
      assert.equal(signIn.status, 200, JSON.stringify(email));
      assert.equal(signIn.body.user.email, composed);
    }
  });
});

describe("ended sessions", () => {
  const logout = (token, scope) => call("POST", `/auth/v1/logout?scope=${scope}`, { token });
  const signIn = async (email) =>
    (await call("POST", "/auth/v1/token?grant_type=password", { body: { email, password: "pass-123" } })).body;

  // Each way a session ends, done to `user`; returns the token that must still work afterwards, if any.
  const ways = [
    [
      "sign-out",
      async (user) => {
        await logout(user.session.access_token, "local");
      },
    ],
    [
      "sign-out everywhere",
      async (user) => {
        await logout(user.session.access_token, "global");
      },
    ],
    [
      "sign-out of the other sessions",
      async (user) => {
        const other = await signIn(user.email);
        await logout(other.access_token, "others");
        return other.access_token;
      },
    ],
    [
      "a password reset",
      async (user) => {
        await call("POST", "/functions/v1/auth-send-otp", { body: { email: user.email, type: "reset_password" } });
        const { code } = (await call("GET", `/__test/last-code?email=${user.email}`)).body;
        const body = { email: user.email, code, type: "reset_password", new_password: "pass-123" };
        assert.equal((await call("POST", "/functions/v1/auth-verify-otp", { body })).status, 200);
      },
    ],
    [
      "a reused refresh token",
      async (user) => {
        const refresh = () =>
          call("POST", "/auth/v1/token?grant_type=refresh_token", {
            body: { refresh_token: user.session.refresh_token },
          });
        assert.equal((await refresh()).status, 200);
        await call("POST", "/__test/config", { body: { refreshReuseSeconds: 0 } });
        assert.equal((await refresh()).body.error_code, "refresh_token_already_used");
      },
    ],
  ];

  test("ends its tokens on REST, RPC, storage, functions and realtime, and closes its channels", async () => {
    const users = await seedUsers(...ways.map((_, i) => `user${i}@example.test`));
    for (const [i, [way, end]] of ways.entries()) {
      const user = users[i];
      const token = user.session.access_token;
      await store(user, "a.ogg", "audio/ogg", "x");
      const socket = await rawSocket(FORMS[1]);
      const binding = {
        config: { postgres_changes: [{ event: "INSERT", schema: "public", table: "notes" }] },
        access_token: token,
      };
      assert.equal((await socket.request("realtime:feed", "phx_join", binding, "1")).payload.status, "ok", way);

      const kept = await end(user);

      const closing = await socket.received.next(
        (m) => m.topic === "realtime:feed" && m.event === "system" && m.payload.status === "error",
        `the channel closing after ${way}`,
      );
      assert.equal(closing.payload.message, "Session has ended", way);
      await socket.received.next((m) => m.topic === "realtime:feed" && m.event === "phx_close");
      const rejoin = await socket.request("realtime:again", "phx_join", binding, "2");
      assert.match(rejoin.payload.response.reason, /Session from session_id claim in JWT does not exist/, way);
      socket.ws.close();

      const object = `/storage/v1/object/authenticated/audio/${user.id}/a.ogg`;
      const probes = [
        ["GET", "/rest/v1/notes?select=id"],
        ["POST", "/rest/v1/notes", { title: "written after the end" }],
        ["POST", "/rest/v1/rpc/get_display_names", { user_ids: [user.id] }],
        ["GET", object],
        ["POST", `/storage/v1/object/sign/audio/${user.id}/a.ogg`, { expiresIn: 60 }],
        ["GET", "/functions/v1/speakers"],
      ];
      for (const [method, path, body] of probes) {
        const answer = await call(method, path, { token, body });
        assert.equal(answer.status, 401, `${method} ${path} after ${way}`);
      }
      assert.equal((await call("GET", "/auth/v1/user", { token })).status, 403, way);
      if (kept) assert.equal((await call("GET", "/rest/v1/notes?select=id", { token: kept })).status, 200, way);
      const fresh = await signIn(user.email);
      const again = await fetch(base + object, { headers: bearer(fresh.access_token) });
      assert.equal(await again.text(), "x", `a new session after ${way}`);
    }
  });

  test("a channel whose session ended gets no change, even when its closing was missed", async () => {
    const [ada] = await seedUsers("ada@example.test");
    const socket = await rawSocket(FORMS[0]);
    const binding = {
      config: { postgres_changes: [{ event: "INSERT", schema: "public", table: "notes" }] },
      access_token: ada.session.access_token,
    };
    assert.equal((await socket.request("realtime:feed", "phx_join", binding, "1")).payload.status, "ok");
    // Behind the sessions' back, as a deleted account's rows go.
    await call("POST", "/__test/reset");
    const [bob] = await seedUsers("ada@example.test");
    await insertNote(bob, { title: "after" });
    const closing = await socket.received.next(
      (m) => m.topic === "realtime:feed" && m.event === "system" && m.payload.status === "error",
    );
    assert.equal(closing.payload.message, "Session has ended");
    assert.ok(!socket.received.items.some((m) => m.event === "postgres_changes"));
    socket.ws.close();
  });
});

describe("origins and hosts", () => {
  /** The status of a request (or a WebSocket upgrade) sent with exactly these Origin and Host headers. */
  function statusOf(path, { origin, host, upgrade = false }) {
    const url = new URL(base);
    const headers = { Host: host ?? url.host, apikey: KEY };
    if (origin) headers.Origin = origin;
    if (upgrade)
      Object.assign(headers, {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
      });
    return new Promise((resolve, reject) => {
      const req = request({ host: url.hostname, port: url.port, path, headers }, (res) => {
        res.resume();
        resolve(res.statusCode);
      });
      req.on("upgrade", (res, socket) => {
        socket.destroy();
        resolve(res.statusCode);
      });
      req.on("error", reject);
      req.end();
    });
  }

  test("only this backend's own address and the allowed origins reach any route, the WebSocket upgrade included", async () => {
    const port = new URL(base).port;
    const socketPath = `/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`;
    const cases = [
      [{}, 200, 101],
      [{ origin: "nemba-app://localhost" }, 200, 101],
      [{ origin: "http://127.0.0.1:5173" }, 200, 101],
      [{ origin: "http://localhost:5173" }, 200, 101],
      [{ host: `localhost:${port}` }, 200, 101],
      [{ host: `LOCALHOST:${port}` }, 200, 101],
      [{ origin: "https://evil.example" }, 403, 403],
      [{ origin: "null" }, 403, 403],
      [{ origin: "http://127.0.0.1.evil.example" }, 403, 403],
      // DNS rebinding: a foreign name that resolves here.
      [{ host: `evil.example:${port}` }, 403, 403],
      [{ host: `evil.example:${port}`, origin: `http://evil.example:${port}` }, 403, 403],
      [{ host: "127.0.0.1" }, 403, 403],
      [{ host: `127.0.0.1:${Number(port) + 1}` }, 403, 403],
      [{ host: `127.0.0.1:${port}.evil.example` }, 403, 403],
    ];
    for (const [headers, plain, upgrade] of cases) {
      const what = JSON.stringify(headers);
      assert.equal(await statusOf("/auth/v1/settings-probe", headers).then((s) => (s === 404 ? 200 : s)), plain, what);
      assert.equal(await statusOf(socketPath, { ...headers, upgrade: true }), upgrade, `upgrade ${what}`);
    }
  });

  test("the client library's own connection is still taken", async () => {
    const ws = new WebSocket(`${base.replace("http", "ws")}/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`);
    await new Promise((resolve, reject) => {
      ws.once("open", resolve);
      ws.once("error", reject);
    });
    ws.close();
  });
});
