// The notes feed at 10,000 notes against a feed of 20, and beside the
// windowed transcript of a three-hour meeting, in Debian's headless Chromium
// against the local backend, first on the machine as it is and then with
// busy loops running beside it. Prints, as medians of the rounds:
//   - the feed's first notes painted (from the page's start) at 10,000 and at
//     20 notes, and their ratio;
//   - the 95th percentile frame while the feed is scrolled 120 px a frame with
//     its pages loading as the end nears, against the transcript's scrolled
//     the same way in the same run, and their ratio;
//   - the longest task that began within 500 ms of a further page's answer.
//
//   node tests/browser/bench/feed-scale.bench.mjs [--rounds N] [--load N] [--frames N] [--web DIR]
//
// --load sets the busy loops of the loaded phase (nproc × 4 unless given,
// 0 skips it); --web builds another checkout's web UI (to compare with it).
import { spawn } from "node:child_process";
import { rm } from "node:fs/promises";
import { availableParallelism, loadavg } from "node:os";
import { parseArgs } from "node:util";
import { seedFeedNotes } from "../../../tools/local-backend/bench/seedNotes.js";
import { createBackend } from "../../../tools/local-backend/src/app.js";
import { readSettings } from "../../../tools/local-backend/src/settings.js";
import { openBrowser } from "../lib/browser.mjs";
import { serveStatic } from "../lib/static-server.mjs";
import { signInThroughUi, waitForLayout } from "../lib/ui.mjs";
import { buildWeb } from "../lib/web-build.mjs";
import { median, meeting, meetingMarkers, p95, scrollThrough } from "./scrollFrames.mjs";

const { values } = parseArgs({
  options: {
    rounds: { type: "string", default: "3" },
    load: { type: "string", default: String(availableParallelism() * 4) },
    frames: { type: "string", default: "1665" },
    web: { type: "string" },
  },
});
const ROUNDS = Number(values.rounds);
const LOAD = Number(values.load);
const FRAMES = Number(values.frames);
const BIG = { email: "many@example.test", password: "bench-password", notes: 10_000 };
const SMALL = { email: "few@example.test", password: "bench-password", notes: 20 };
// The meeting's note is another user's, so that its transcript is not in the 20-note feed's first page.
const MEETING = { email: "meeting@example.test", password: "bench-password" };
// The notes that fill the first view of the feed.
const FIRST_VIEW_ROWS = 12;
const APPEND_WINDOW_MS = 500;

async function seedTranscript(base, userId) {
  const noteId = crypto.randomUUID();
  const utterances = meeting(3000);
  const markers = meetingMarkers(noteId, userId);
  const notes = [
    {
      id: noteId,
      user_id: userId,
      title: "Quarterly planning",
      status: "ready",
      recorded_at: new Date(Date.now() - 3600_000 * 24 * 400).toISOString(),
      transcript: utterances.map((u) => u.text).join("\n"),
      transcript_json: { utterances },
    },
  ];
  await post(base, { rows: { notes, recording_markers: markers } });
  return noteId;
}

async function post(base, body) {
  const answer = await fetch(`${base}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`seed: ${answer.status} ${await answer.text()}`);
  return answer.json();
}

// Runs in the page: the time once the feed shows `count` notes and that frame is painted.
function notesPainted(count) {
  return new Promise((resolve) => {
    const check = () => {
      if (document.querySelectorAll(".feed-note .feed-note-name").length >= count) {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
        return;
      }
      requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

// Runs in the page: when the answers of the further pages ended.
const pageAnswers = () =>
  performance
    .getEntriesByType("resource")
    .filter((e) => e.name.includes("/rest/v1/notes") && e.name.includes("or="))
    .map((e) => e.responseEnd);

async function signedIn(site, user) {
  const browser = await openBrowser({
    answers: { "plugin:window|get_all_windows": { value: ["main"] } },
    viewport: { width: 900, height: 1000 },
  });
  await signInThroughUi(browser.page, site.url, user.email, user.password);
  await waitForLayout(browser.page, user.email);
  return browser;
}

async function firstPage(page) {
  await page.reload();
  return page.evaluate(notesPainted, FIRST_VIEW_ROWS);
}

async function feedScroll(page) {
  await page.reload();
  await page.evaluate(notesPainted, FIRST_VIEW_ROWS);
  await page.setDefaultTimeout(600_000);
  const run = await page.evaluate(scrollThrough, { step: 120, frames: FRAMES });
  const answers = await page.evaluate(pageAnswers);
  const appended = run.longTasks.filter((t) =>
    answers.some((end) => t.start >= end && t.start < end + APPEND_WINDOW_MS),
  );
  const loaded = await page.evaluate(() => document.querySelector(".app-main").scrollHeight);
  return {
    p95: p95(run.frames),
    pages: answers.length,
    longestAppend: Math.max(0, ...appended.map((t) => t.duration)),
    height: loaded,
  };
}

async function transcriptScroll(page, site, noteId) {
  await page.goto(`${site.url}/notes/${noteId}`);
  await page.locator(".note-title").waitFor();
  await page.locator("[role=tab]", { hasText: /^Capture/ }).click();
  await page.locator(".transcript-row").first().waitFor();
  const run = await page.evaluate(scrollThrough, { step: 120 });
  return { p95: p95(run.frames) };
}

function busyLoops(count) {
  return Array.from({ length: count }, () => spawn("sh", ["-c", "while :; do :; done"], { stdio: "ignore" }));
}

async function phase(name, site, noteId, loops) {
  const busy = busyLoops(loops);
  const rounds = [];
  try {
    await new Promise((r) => setTimeout(r, loops ? 3000 : 0));
    const load = loadavg()[0];
    for (let round = 0; round < ROUNDS; round++) {
      const big = await signedIn(site, BIG);
      const small = await signedIn(site, SMALL);
      const reader = await signedIn(site, MEETING);
      try {
        const result = {
          bigFirst: await firstPage(big.page),
          smallFirst: await firstPage(small.page),
          feed: await feedScroll(big.page),
          transcript: await transcriptScroll(reader.page, site, noteId),
        };
        rounds.push(result);
        console.log(
          `${name} round ${round + 1}: first notes painted ${result.bigFirst.toFixed(0)} ms (10,000) / ${result.smallFirst.toFixed(0)} ms (20); ` +
            `feed scroll p95 ${result.feed.p95.toFixed(1)} ms over ${result.feed.pages} further pages (${Math.round(result.feed.height)} px), ` +
            `transcript p95 ${result.transcript.p95.toFixed(1)} ms; longest task after a page ${result.feed.longestAppend.toFixed(0)} ms`,
        );
      } finally {
        await big.close();
        await small.close();
        await reader.close();
      }
    }
    return { name, loops, load, loadAfter: loadavg()[0], rounds };
  } finally {
    for (const child of busy) child.kill();
  }
}

const backend = await createBackend({ ...readSettings({}), testControl: true });
let site;
let dir;
try {
  const base = `http://127.0.0.1:${await backend.listen(0)}`;
  const { users } = await post(base, {
    users: [BIG, SMALL, MEETING].map(({ email, password }) => ({ email, password })),
  });
  await seedFeedNotes(backend.context.db, users[0].id, BIG.notes);
  await seedFeedNotes(backend.context.db, users[1].id, SMALL.notes);
  const noteId = await seedTranscript(base, users[2].id);
  await backend.context.db.query("analyze");
  dir = await buildWeb(base, undefined, values.web);
  site = await serveStatic(dir);

  const phases = [await phase("idle", site, noteId, 0)];
  if (LOAD > 0) phases.push(await phase("loaded", site, noteId, LOAD));
  console.log(
    `\nmachine: nproc ${availableParallelism()}; web UI of ${values.web ?? "this checkout"}; medians of ${ROUNDS}`,
  );
  for (const { name, loops, load, loadAfter, rounds } of phases) {
    const first = median(rounds.map((r) => r.bigFirst / r.smallFirst));
    const scroll = median(rounds.map((r) => r.feed.p95 / r.transcript.p95));
    console.log(
      `${name} (${loops} busy loops, load ${load.toFixed(1)} → ${loadAfter.toFixed(1)}): ` +
        `first page 10,000 / 20 notes ${median(rounds.map((r) => r.bigFirst)).toFixed(0)} / ${median(rounds.map((r) => r.smallFirst)).toFixed(0)} ms = ${first.toFixed(2)}× (aim ≤ 1.25); ` +
        `scroll p95 feed / transcript ${median(rounds.map((r) => r.feed.p95)).toFixed(1)} / ${median(rounds.map((r) => r.transcript.p95)).toFixed(1)} ms = ${scroll.toFixed(2)}× (aim ≤ 1.5); ` +
        `longest task after a page ${median(rounds.map((r) => r.feed.longestAppend)).toFixed(0)} ms (aim ≤ 50)`,
    );
  }
} finally {
  await site?.close();
  await backend.close();
  if (dir) await rm(dir, { recursive: true, force: true });
}
