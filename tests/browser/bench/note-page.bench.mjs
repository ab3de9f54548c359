// The note page of a three-hour meeting (3,000 transcript segments and 60
// markers) in Debian's Chromium against the local backend: how long the note
// takes to show, how long the Capture tab takes to show its transcript, and
// the frame times while the transcript is scrolled from top to bottom.
//
//   node tests/browser/bench/note-page.bench.mjs [--rounds N]
//
// Prints one line per round and the medians; nothing is asserted.
import { cpus } from "node:os";
import { parseArgs } from "node:util";
import { startSuite } from "../lib/harness.mjs";
import { signInThroughUi, waitForLayout } from "../lib/ui.mjs";
import { median, meeting, meetingMarkers, p95, scrollThrough } from "./scrollFrames.mjs";

const { values } = parseArgs({
  options: { rounds: { type: "string", default: "5" }, segments: { type: "string", default: "3000" } },
});
const ROUNDS = Number(values.rounds);
const SEGMENTS = Number(values.segments);
const EMAIL = "bench@example.test";
const ms = (x) => `${x.toFixed(1)} ms`;

async function round(suite, noteId) {
  const browser = await suite.open({ viewport: { width: 900, height: 900 } });
  try {
    const { page } = browser;
    await signInThroughUi(page, suite.appUrl, EMAIL, "bench-pass");
    await waitForLayout(page, EMAIL);
    await page.goto(`${suite.appUrl}/notes/${noteId}`);
    await page.locator(".note-title").waitFor();
    // From the start of the page load to the note's title painted.
    const opened = await page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))),
    );
    // From the press on "Capture" to the transcript painted.
    const capture = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const tab = [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith("Capture"));
          const start = performance.now();
          tab.click();
          const painted = () =>
            document.querySelector(".transcript-row")
              ? requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)))
              : requestAnimationFrame(painted);
          painted();
        }),
    );
    const rows = await page.locator(".transcript-row").count();
    const wheel = await page.evaluate(scrollThrough, { step: 120 });
    return { opened, capture, rows, wheel };
  } finally {
    await browser.close();
  }
}

const suite = await startSuite();
try {
  const [{ id: userId }] = (await suite.backend.seed({ users: [{ email: EMAIL, password: "bench-pass" }] })).users;
  const utterances = meeting(SEGMENTS);
  const noteId = crypto.randomUUID();
  const markers = meetingMarkers(noteId, userId);
  await suite.backend.seed({
    rows: {
      notes: [
        {
          id: noteId,
          user_id: userId,
          title: "Quarterly planning",
          status: "ready",
          transcript: utterances.map((u) => u.text).join("\n"),
          transcript_json: { utterances },
        },
      ],
      recording_markers: markers,
    },
  });
  console.log(
    `note page of a 3-hour meeting: ${SEGMENTS} segments, 60 markers; nproc ${cpus().length}; Chromium headless, software rendering`,
  );
  const results = [];
  for (let i = 0; i < ROUNDS; i++) {
    const r = await round(suite, noteId);
    const { frames } = r.wheel;
    const frame95 = p95(frames);
    const max = Math.max(...frames);
    const over = frames.filter((f) => f > 50).length;
    results.push({ ...r, p95: frame95, max, over });
    console.log(
      `round ${i + 1}: note shown ${ms(r.opened)}, transcript shown ${ms(r.capture)} (${r.rows} rows), ` +
        `scroll ${frames.length} frames over ${Math.round(r.wheel.height)} px: p95 ${ms(frame95)}, max ${ms(max)}, ${over} over 50 ms, ` +
        `long tasks ${r.wheel.longTasks.length ? r.wheel.longTasks.map((t) => t.duration.toFixed(0)).join("/") + " ms" : "none"}`,
    );
  }
  console.log(
    `median of ${ROUNDS}: note shown ${ms(median(results.map((r) => r.opened)))}, transcript shown ${ms(median(results.map((r) => r.capture)))}, ` +
      `scroll frame p95 ${ms(median(results.map((r) => r.p95)))}, max ${ms(median(results.map((r) => r.max)))}, frames over 50 ms ${median(results.map((r) => r.over))}`,
  );
} finally {
  await suite.stop();
}
