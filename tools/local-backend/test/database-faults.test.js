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
    assert.ok(pid, "a process to kill");
    process.kill(pid, "SIGKILL");
    const before = load.acknowledged.length;
    await until("writes after the fault", () => load.acknowledged.length >= before + count * 3, RETRY_MS);
    const acknowledged = await load.stop();
    for (const pid of processTree(backend.pid)) everyProcess.add(pid);

    const after = randomUUID();
    assert.equal(await writeNote(after), "stored");
    await until("the push of a note written after the fault", () => pushed.has(after), RETRY_MS);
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
    for (let kills = 0; kills < 4 && (await isRunning(dying.pid)); kills++) {
      let pid;
      await until("a running database server", () => (pid = postmasterOf(dying)) !== undefined, RETRY_MS).catch(
        (error) => assert.fail(`${error.message}: ${dying.stderr()}`),
      );
      await until(
        "the database serving",
        async () => (await fetch(`${dying.url}/rest/v1/notes`, { headers: { apikey: KEY } })).status !== 503,
        RETRY_MS,
      );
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

test("a postmaster.pid naming a live process that is no server of the folder does not hold up the start", async () => {
  const dataDir = await newFolder();
  const first = await startChild(["--data", dataDir]);
  await first.stop();
  // A dead server's pid file whose number now names another process of the server's account.
  const asServer =
    process.getuid?.() === 0 ? ["setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups"] : [];
  const [command, ...args] = [...asServer, "sleep", "600"];
  const other = spawn(command, args);
  try {
    const file = join(dataDir, "postgres", "postmaster.pid");
    writeFileSync(file, `${other.pid}\n${join(dataDir, "postgres")}\n`);
    const started = Date.now();
    const next = await startChild(["--data", dataDir]);
    await next.stop();
    assert.ok(Date.now() - started < 30_000, "started without waiting out the other process");
  } finally {
    other.kill("SIGKILL");
  }
});
