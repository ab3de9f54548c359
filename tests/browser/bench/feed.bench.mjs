// Benchmark of the notes feed in Chromium: one user with 5,000 notes (two
// labels, a linked calendar event, an audio file and tasks each), against the
// local backend. Prints, as minimum / median / maximum over the rounds:
//   - the feed's first page painted, counted from the moment its answer arrived
//     (and the answer's own time, for scale);
//   - a search keystroke to the settled list of its results (this includes the
//     search's 300 ms pause after the last keystroke), and the part of it from
//     the search's answer to the painted list.
//   node tests/browser/bench/feed.bench.mjs [--rounds N]
import { rm } from "node:fs/promises";
import { availableParallelism } from "node:os";
import { seedFeedNotes } from "../../../tools/local-backend/bench/seedNotes.js";
import { createBackend } from "../../../tools/local-backend/src/app.js";
import { readSettings } from "../../../tools/local-backend/src/settings.js";
import { openBrowser } from "../lib/browser.mjs";
import { serveStatic } from "../lib/static-server.mjs";
import { signInThroughUi, waitForLayout } from "../lib/ui.mjs";
import { buildWeb } from "../lib/web-build.mjs";

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
};
const ROUNDS = option("--rounds", 11);
const NOTES = 5000;
const EMAIL = "bench@example.test";
const PASSWORD = "bench-password";

// Helpers installed in every page the benchmark loads.
function benchHelpers() {
  window.__long = [];
  new PerformanceObserver((list) =>
    window.__long.push(...list.getEntries().map((e) => [Math.round(e.startTime), Math.round(e.duration)])),
  ).observe({ type: "longtask", buffered: true });
  /**
   * When the feed shows `count` notes (each holding `text`, if given): the time
   * once that frame was painted. Only the rows near the view are made, so a
   * filtered list is counted by the filter bar's "N notes found" and the rows
   * made are checked for the text.
   */
  const rowsPainted = (count, text) =>
    new Promise((resolve) => {
      const check = () => {
        const rows = [...document.querySelectorAll(".feed-note .feed-note-name")];
        const shown = text
          ? Number.parseInt(document.querySelector(".feed-found")?.textContent ?? "", 10)
          : rows.length;
        if (rows.length > 0 && shown === count && (!text || rows.every((row) => row.textContent.includes(text)))) {
          // A message posted from a frame callback is handled once that frame is painted.
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now());
          channel.port2.postMessage(null);
          return;
        }
        requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    });
  /** The resource timing of the last feed query whose address contains `part` (and not `not`, if given). */
  const answerOf = (part, not) => {
    const last = performance
      .getEntriesByType("resource")
      .filter((e) => e.name.includes("/rest/v1/notes") && e.name.includes(part) && !(not && e.name.includes(not)))
      .at(-1);
    return last ? { start: last.startTime, end: last.responseEnd } : null;
  };
  /** Arms the measurement of the next keystroke in the search box to the list of `count` results holding `text`. */
  const armSearch = (count, text) => {
    window.__searchRun = new Promise((resolve) => {
      window.addEventListener(
        "keydown",
        (event) => {
          const key = event.timeStamp;
          void rowsPainted(count, text).then((painted) => resolve({ key, painted, answer: answerOf("ilike") }));
        },
        { once: true },
      );
    });
  };
  window.__bench = { rowsPainted, answerOf, armSearch };
}

async function seed(db, userId) {
  await seedFeedNotes(db, userId, NOTES);
  await db.query("analyze");
}

// The first page is the feed's query of 20 rows without a cursor; later pages start after one ("or=").
const firstAnswer = () => window.__bench.answerOf("limit=20", "or=");

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `${sorted[0].toFixed(0)} / ${at(0.5).toFixed(0)} / ${sorted.at(-1).toFixed(0)} ms`;
};

const backend = await createBackend({ ...readSettings({}), testControl: true });
let site;
let dir;
let browser;
try {
  const base = `http://127.0.0.1:${await backend.listen(0)}`;
  const seeded = await fetch(`${base}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ users: [{ email: EMAIL, password: PASSWORD }] }),
  });
  const [user] = (await seeded.json()).users;
  await seed(backend.context.db, user.id);
  dir = await buildWeb(base);
  site = await serveStatic(dir);
  browser = await openBrowser({
    answers: { "plugin:window|get_all_windows": { value: ["main"] } },
    viewport: { width: 900, height: 1000 },
  });
  const { page } = browser;
  await browser.context.addInitScript(benchHelpers);
  await signInThroughUi(page, site.url, EMAIL, PASSWORD);
  await waitForLayout(page, EMAIL);

  const firstPage = { paint: [], answer: [] };
  const search = { settled: [], paint: [] };
  // Two rounds to warm up, then the measured ones.
  for (let round = -2; round < ROUNDS; round++) {
    await page.reload();
    const painted = await page.evaluate(() => window.__bench.rowsPainted(20));
    const answer = await page.evaluate(firstAnswer);
    // One keystroke into the empty search box; the list settles on the 50 notes whose title holds a 7.
    await page.locator(".feed-search input").click();
    await page.evaluate(() => window.__bench.armSearch(50, "7"));
    await page.keyboard.press("7");
    const run = await page.evaluate(() => window.__searchRun);
    if (process.env.FEED_BENCH_TRACE)
      console.log(
        painted.toFixed(0),
        JSON.stringify(
          await page.evaluate(() =>
            performance
              .getEntriesByType("resource")
              .filter((e) => e.name.includes("/rest/") || e.name.includes("/auth/"))
              .map((e) => [
                e.name.slice(e.name.indexOf("/v1/") + 4, e.name.indexOf("/v1/") + 40),
                Math.round(e.startTime),
                Math.round(e.responseEnd),
              ]),
          ),
        ),
        JSON.stringify(await page.evaluate(() => window.__long)),
      );
    if (round < 0) continue;
    firstPage.paint.push(painted - answer.end);
    firstPage.answer.push(answer.end - answer.start);
    search.settled.push(run.painted - run.key);
    search.paint.push(run.painted - run.answer.end);
  }
  if (process.env.FEED_BENCH_PROFILE) {
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
    await page.reload();
    const painted = await page.evaluate(() => window.__bench.rowsPainted(20));
    const answer = await page.evaluate(firstAnswer);
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const dt = profile.timeDeltas;
    profile.samples.forEach((id, i) => {
      const node = byId.get(id);
      const key = `${node.callFrame.functionName || "(anon)"} ${node.callFrame.url.split("/").pop()}:${node.callFrame.lineNumber}`;
      self.set(key, (self.get(key) ?? 0) + dt[i] / 1000);
    });
    console.log("painted - answer", painted - answer.end);
    console.log(
      [...self.entries()]
        .sort((a, b) => b[1] - a[1])
        .slice(0, 25)
        .map(([k, v]) => `${v.toFixed(1)} ms ${k}`)
        .join("\n"),
    );
  }
  console.log(
    `machine: ${availableParallelism()} cores (nproc); ${NOTES} notes of one user; min / median / max of ${ROUNDS} rounds`,
  );
  console.log(
    `feed: first page painted after its answer: ${summary(firstPage.paint)} (the answer itself: ${summary(firstPage.answer)})`,
  );
  console.log(
    `feed: a search keystroke to the settled list: ${summary(search.settled)} (of which answer to paint: ${summary(search.paint)}; the search waits 300 ms after the last keystroke)`,
  );
} finally {
  await browser?.close();
  await site?.close();
  await backend.close();
  if (dir) await rm(dir, { recursive: true, force: true });
}
