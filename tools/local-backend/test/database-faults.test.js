// The database server failing under a running backend, started as
// scripts/run starts it: a dying connection process or postmaster costs no
// acknowledged write, the backend keeps answering (503 meanwhile, which
// clients retry) and pushing changes, and nothing is left running after it.
// A server that keeps dying ends the backend with one line.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { isRunning } from "../src/database/stop-process.js";
import { processTree, startChild } from "../support/child-backend.js";
import { KEY, seedUserAt, temporaryFolders, until } from "./harness.js";

const newFolder = temporaryFolders("nemba-database-faults-");
const WRITERS = 8;
// How long a client goes on retrying a write, as the program's own retries would, only longer.
const RETRY_MS = 30_000;

const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ");
  } catch {
    return "";
  }
};
const postmasterOf = (backend) => processTree(backend.pid).find((pid) => /\/postgres -D /.test(commandOf(pid)));
const connectionOf = (backend) => processTree(backend.pid).find((pid) => /^postgres: .*\[local\]/.test(commandOf(pid)));

let backend;
let user;
let headers;
let pushed;
let client;
let everyProcess;

before(async () => {
  backend = await startChild(["--data", await newFolder(), "--test-control"]);
  user = await seedUserAt(backend.url, "faults@example.test");
  headers = { apikey: KEY, Authorization: `Bearer ${user.session.access_token}`, "Content-Type": "application/json" };
  client = createClient(backend.url, KEY, {
    realtime: { transport: WebSocket },
    auth: { persistSession: false, autoRefreshToken: false },
  });
  await client.realtime.setAuth(user.session.access_token);
  pushed = new Set();
  await new Promise((resolve, reject) =>
    client
      .channel("faults")
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "notes" }, ({ new: row }) =>
        pushed.add(row.id),
      )
      .subscribe((status, error) => (status === "SUBSCRIBED" ? resolve() : reject(error ?? new Error(status)))),
  );
  everyProcess = new Set(processTree(backend.pid));
});

after(async () => {
  await client?.removeAllChannels();
  await backend?.stop();
});

/** One note written as a client of the backend writes it: answers of 503 and lost connections are tried again. */
async function writeNote(id) {
  for (const started = Date.now(); Date.now() - started < RETRY_MS; ) {
    const answer = await fetch(`${backend.url}/rest/v1/notes`, {
      method: "POST",
      headers,
      body: JSON.stringify({ id, user_id: user.id, title: `note ${id}` }),
    }).catch(() => null);
    if (answer?.status === 201) return "stored";
    // An earlier try was stored though its answer was lost.
    if (answer?.status === 409) return "stored before";
    if (answer?.status === 503) assert.equal(answer.headers.get("retry-after"), "1", "a 503 says when to try again");
    if (answer && answer.status !== 503) assert.fail(`writing a note: ${answer.status} ${await answer.text()}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail("a write was still refused after 30 s");
}

/** WRITERS clients writing notes one after another until stop(); returns the ids acknowledged with 201. */
function writers(count) {
  const acknowledged = [];
  let stopped = false;
  const running = Array.from({ length: count }, async () => {
    while (!stopped) {
      const id = randomUUID();
      if ((await writeNote(id)) === "stored") acknowledged.push(id);
    }
  });
  return {
    acknowledged,
    async stop() {
      stopped = true;
      await Promise.all(running);
      return acknowledged;
    },
  };
}

const faults = [
  { fault: "one connection process killed under writers", writers: WRITERS, victim: connectionOf },
  { fault: "the postmaster killed under writers", writers: WRITERS, victim: postmasterOf },
  { fault: "the postmaster killed with no load", writers: 0, victim: postmasterOf },
];

for (const { fault, writers: count, victim } of faults) {
  test(`${fault}: the backend keeps running, keeps every acknowledged write and pushes again`, async () => {
    const load = writers(count);
    await until("writes before the fault", () => load.acknowledged.length >= count * 3);
    const pid = victim(backend);
    assert.ok(pid, `a process to kill; the backend said: ${backend.stderr()}`);
    process.kill(pid, "SIGKILL");
    const before = load.acknowledged.length;
    await until("writes after the fault", () => load.acknowledged.length >= before + count * 3, RETRY_MS).catch(
      (error) => assert.fail(`${error.message}; the backend said: ${backend.stderr()}`),
    );
    const acknowledged = await load.stop();
    for (const pid of processTree(backend.pid)) everyProcess.add(pid);

    const after = randomUUID();
    assert.equal(await writeNote(after), "stored");
    await until("the push of a note written after the fault", () => pushed.has(after), RETRY_MS);
    assert.deepEqual(
      acknowledged.filter((id) => !pushed.has(id)),
      [],
      "every acknowledged note was pushed",
    );
    const listed = await fetch(`${backend.url}/rest/v1/notes?select=id`, { headers });
    assert.equal(listed.status, 200);
    const stored = new Set((await listed.json()).map((row) => row.id));
    assert.deepEqual(
      acknowledged.filter((id) => !stored.has(id)),
      [],
      "every acknowledged note is stored",
    );
    assert.ok(await isRunning(backend.pid), "the backend runs");
  });
}

test("stopping the backend leaves none of its processes running", async () => {
  for (const pid of processTree(backend.pid)) everyProcess.add(pid);
  await backend.stop();
  const left = [];
  for (const pid of everyProcess) if (await isRunning(pid)) left.push(`${pid} ${commandOf(pid)}`);
  assert.deepEqual(left, []);
});

test("a database server that keeps dying ends the backend with one line and a failure status", async () => {
  const dying = await startChild(["--data", await newFolder()]);
  try {
    const restarts = () => dying.stderr().split("the database server is running again").length - 1;
    for (let kills = 0; kills < 4 && (await isRunning(dying.pid)); kills++) {
      // Each server once the backend has it running: one killed while it starts is a failed start, not a stop.
      await until("the database server running again", () => restarts() === kills, RETRY_MS);
      const pid = postmasterOf(dying);
      process.kill(pid, "SIGKILL");
      await until("the server gone", async () => !(await isRunning(pid)));
    }
    const ended = await Promise.race([
      dying.exited,
      new Promise((resolve) => setTimeout(resolve, RETRY_MS, "running")),
    ]);
    assert.equal(ended, 1, dying.stderr());
    const lines = dying.stderr().trim().split("\n");
    assert.match(lines.at(-1), /^\[local-backend\] the database server stopped 4 times within a minute .*giving up$/);
  } finally {
    await dying.stop();
  }
});

// What the folder's last server may leave for the next start: leave() returns the process it names,
// which the start must leave alone when it is no server of the folder, and end when it is.
const leftovers = [
  {
    left: "a postmaster.pid whose number now names another process of the server's account",
    stillRunning: true,
    async leave(dataDir) {
      const first = await startChild(["--data", dataDir]);
      await first.stop();
      const asServer =
        process.getuid?.() === 0 ? ["setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups"] : [];
      const [command, ...args] = [...asServer, "sleep", "600"];
      const other = spawn(command, args);
      writeFileSync(join(dataDir, "postgres", "postmaster.pid"), `${other.pid}\n${join(dataDir, "postgres")}\n`);
      return other.pid;
    },
  },
  {
    left: "a server that hangs in its shutdown after its backend was killed",
    stillRunning: false,
    async leave(dataDir) {
      const killed = await startChild(["--data", dataDir]);
      const server = postmasterOf(killed);
      process.kill(server, "SIGSTOP");
      process.kill(killed.pid, "SIGKILL");
      await killed.exited;
      return server;
    },
  },
];

for (const { left, stillRunning, leave } of leftovers) {
  test(`${left} does not hold up the next start`, async () => {
    const dataDir = await newFolder();
    const other = await leave(dataDir);
    try {
      const next = await startChild(["--data", dataDir]);
      await next.stop();
      assert.equal(await isRunning(other), stillRunning);
    } finally {
      if (await isRunning(other)) process.kill(other, "SIGKILL");
    }
  });
}
