// Load on the local backend as scripts/run starts it: N clients, each its
// own user, for S seconds, each looping over what the notes screens and the
// upload do (write a note, list the feed, change the note, store a small
// object); prints requests, errors, answer times and the memory (PSS of the
// backend with its database) at rest before and after. Loopback only, and
// bounded in time.
//   node bench/load.bench.js [--clients N] [--seconds S]
import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { availableParallelism, tmpdir } from "node:os";
import { join } from "node:path";
import { startChild } from "../support/child-backend.js";
import { authHeaders, send, signUpFromConsole } from "../support/client.js";

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
};
const clients = option("--clients", 20);
const seconds = option("--seconds", 20);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) * p)];

const work = await mkdtemp(join(tmpdir(), "nemba-backend-load-"));
const backend = await startChild(["--data", join(work, "data")]);
try {
  console.log(`machine: ${availableParallelism()} cores (nproc); ${clients} clients for ${seconds} s`);
  const users = [];
  for (let n = 0; n < clients; n++) users.push(await signUpFromConsole(backend, `load${n}@example.test`));
  await sleep(2000);
  const before = backend.memory();
  console.log(`PSS at rest before: ${before.pss.toFixed(0)} MiB in ${before.processes} processes`);

  const times = [];
  const errors = [];
  const object = randomBytes(64 * 1024);
  const until = Date.now() + seconds * 1000;
  const timed = async (what, fn, expected) => {
    const started = performance.now();
    const answer = await fn().catch((error) => ({ status: 0, body: error.message }));
    times.push(performance.now() - started);
    if (answer.status !== expected) errors.push(`${what}: ${answer.status} ${String(answer.body).slice(0, 200)}`);
    return answer;
  };
  await Promise.all(
    users.map(async (user) => {
      const json = { ...authHeaders(user.token), "Content-Type": "application/json" };
      for (let round = 0; Date.now() < until; round++) {
        const created = await timed(
          "insert",
          () =>
            send(backend.url, "POST", "/rest/v1/notes", {
              headers: { ...json, Prefer: "return=representation" },
              body: Buffer.from(JSON.stringify({ title: `Note ${round}` })),
            }),
          201,
        );
        const id = created.status === 201 ? JSON.parse(created.body)[0].id : null;
        await timed(
          "feed",
          () =>
            send(
              backend.url,
              "GET",
              "/rest/v1/notes?select=id,title,status,audio_files(id)&order=created_at.desc&limit=20",
              {
                headers: authHeaders(user.token),
              },
            ),
          200,
        );
        if (id)
          await timed(
            "update",
            () =>
              send(backend.url, "PATCH", `/rest/v1/notes?id=eq.${id}`, {
                headers: json,
                body: Buffer.from(JSON.stringify({ title: `Note ${round}, renamed` })),
              }),
            204,
          );
        await timed(
          "object",
          () =>
            send(backend.url, "POST", `/storage/v1/object/audio/${user.id}/load-${round % 10}.ogg`, {
              headers: { ...authHeaders(user.token), "Content-Type": "audio/ogg", "x-upsert": "true" },
              body: object,
            }),
          200,
        );
      }
    }),
  );
  await sleep(2000);
  const after = backend.memory();
  console.log(
    `${times.length} requests in ${seconds} s (${(times.length / seconds).toFixed(0)}/s), ${errors.length} errors; ` +
      `answer time median ${percentile(times, 0.5).toFixed(1)} ms, 95th percentile ${percentile(times, 0.95).toFixed(1)} ms`,
  );
  for (const error of errors.slice(0, 5)) console.log(`  error: ${error}`);
  console.log(`PSS at rest after: ${after.pss.toFixed(0)} MiB in ${after.processes} processes`);
  if (errors.length) process.exitCode = 1;
} finally {
  await backend.stop();
  await rm(work, { recursive: true, force: true });
}
