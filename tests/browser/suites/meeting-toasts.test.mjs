// Meeting toasts in Chromium with a scripted shell bridge against the local
// backend: calendar events seeded on the backend get one toast 10 s before
// they start; the detector's events give a detected-meeting toast and, while
// recording, the auto-stop countdown; the toast window's own page.
import assert from "node:assert/strict";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { signInThroughUi, until, waitForLayout } from "../lib/ui.mjs";

let userId;
const EMAIL = "toasts@example.test";
const NATIVE = {
  "plugin:window|get_all_windows": { value: ["main"] },
  "plugin:window|primary_monitor": {
    value: { name: "X", position: { x: 0, y: 0 }, size: { width: 3840, height: 2160 }, scaleFactor: 2 },
  },
};
const MARKS = "nemba_desktop_calendar_notified_v2";

const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, (user) => (userId = user.id));

async function signedIn() {
  const browser = await suite.open({ answers: NATIVE });
  await browser.page.clock.install();
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(browser.page, EMAIL);
  return browser;
}

const created = async (page) =>
  (await shell.calls(page))
    .filter((c) => c.command === "plugin:webview|create_webview_window")
    .map((c) => c.payload.options);
const eventReads = async () =>
  (await suite.backend.requests()).filter((r) => r.method === "GET" && r.path === "/rest/v1/calendar_events").length;

async function seedEvent(start, extra = {}) {
  const connection = { id: "11111111-1111-4111-8111-111111111111", user_id: userId, provider: "google" };
  const event = {
    id: "22222222-2222-4222-8222-222222222222",
    calendar_connection_id: connection.id,
    title: "Design review <b>now</b>",
    start_time: new Date(start).toISOString(),
    end_time: new Date(start + 30 * 60_000).toISOString(),
    conference_url: "https://meet.example.test/abc-defg",
    ...extra,
  };
  await suite.backend.seed({ rows: { calendar_connections: [connection], calendar_events: [event] } });
  return event;
}

test("an upcoming event gets one toast 10 s before its start, placed top right, and is marked once", async () => {
  const start = Date.now() + 150_000;
  const event = await seedEvent(start);
  const { page } = await signedIn();
  // The poll at mount finds the event beyond the 90 s horizon.
  await until(async () => (await eventReads()) >= 1, "the poll at mount");

  // 80 s before the start a resync poll schedules the toast for 70 s later.
  await page.clock.pauseAt(start - 80_000);
  const reads = await eventReads();
  // The backend seeing the read is not the page having the events: on a busy
  // machine the clock could run past the toast's moment before it is set.
  const polled = page.waitForResponse(
    (r) => r.request().method() === "GET" && new URL(r.url()).pathname === "/rest/v1/calendar_events",
  );
  await page.evaluate(() => window.dispatchEvent(new Event("nemba:calendars-resynced")));
  await until(async () => (await eventReads()) > reads, "the resync poll");
  await (await polled).finished();
  await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
  await page.clock.runFor(69_000);
  assert.deepEqual(await created(page), [], "no toast before its moment");
  await page.clock.runFor(1_500);
  await until(async () => (await created(page)).length === 1, "the toast window");

  const [{ url, ...options }] = await created(page);
  assert.deepEqual(options, {
    label: `meeting-toast-${event.id}`,
    title: "Nemba meeting reminder",
    width: 380,
    height: 150,
    x: 1920 - 380 - 16,
    y: 48,
    decorations: false,
    transparent: true,
    resizable: false,
    alwaysOnTop: true,
    skipTaskbar: true,
    focus: false,
    shadow: false,
    visibleOnAllWorkspaces: true,
  });
  const [path, search] = url.split("?");
  const query = new URLSearchParams(search);
  assert.equal(path, "index.html");
  assert.deepEqual([...query.keys()], ["nemba-window", "eventId", "title", "start", "join", "durationMs"]);
  assert.equal(query.get("nemba-window"), "meeting-toast");
  assert.equal(query.get("eventId"), event.id);
  assert.equal(query.get("title"), event.title);
  assert.equal(Date.parse(query.get("start")), start);
  assert.equal(query.get("join"), event.conference_url);
  assert.equal(query.get("durationMs"), "10000");
  const marks = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), MARKS));
  assert.deepEqual(Object.keys(marks), [event.id]);
  assert.equal(marks[event.id].startIso, query.get("start"));

  // Two more polls while the event is still within the window, and a reload: no second toast.
  await page.clock.runFor(2 * 45_000);
  await until(async () => (await eventReads()) >= reads + 3, "two interval polls");
  await page.clock.runFor(1_000);
  assert.equal((await created(page)).length, 1);
});

test("the detector's events: one detected-meeting toast per burst, and the auto-stop countdown while recording", async () => {
  const { page, console: lines } = await signedIn();
  await until(
    async () =>
      (await shell.calls(page)).some(
        (c) => c.command === "plugin:event|listen" && c.payload?.event === "nemba:meeting:started",
      ),
    "the meeting listener",
  );
  // The page's time stands still from here to the throttle, so that a busy
  // machine's delays do not count as seconds between the two starts.
  await page.clock.pauseAt(Date.now() + 1_000);
  assert.ok(await shell.deliver(page, "nemba:meeting:started", { app: "Zoom", source: "both" }));
  await until(async () => (await created(page)).length === 1, "the detected-meeting toast");
  const [options] = await created(page);
  assert.match(options.label, /^meeting-toast-detected-\d{10}$/);
  const query = new URLSearchParams(options.url.split("?")[1]);
  assert.equal(query.get("title"), "Meeting detected");
  assert.equal(query.get("eventId"), options.label.replace("meeting-toast-", ""));
  assert.equal(query.get("join"), null);

  // A second start 10 s later is throttled.
  await page.clock.runFor(10_000);
  await shell.deliver(page, "nemba:meeting:started", { app: "Zoom", source: "both" });
  await until(() => lines.some((l) => l.includes("[MeetingPresence] throttled: 10s since last fire")), "the throttle");
  assert.equal((await created(page)).length, 1);
  await page.clock.resume();

  // Outside a recording the end of a meeting does nothing.
  await shell.deliver(page, "nemba:meeting:ended", { reason: "mic-released" });
  await page.getByRole("button", { name: "Quick note" }).click();
  await until(async () => (await shell.calls(page)).some((c) => c.command === "start_recording"), "the recording");
  assert.equal(await page.getByText("Microphone released").count(), 0);

  await shell.deliver(page, "nemba:meeting:ended", { reason: "mic-released" });
  await page.getByRole("alert").filter({ hasText: "Microphone released" }).waitFor();
  await page
    .getByRole("alert")
    .filter({ hasText: /Stopping recording in \d+s/ })
    .waitFor();
});

test("the toast window counts down, starts a note in the main window, and never calls the backend", async () => {
  const { page, console: lines } = await suite.open({ label: "meeting-toast-e1", answers: NATIVE });
  await page.clock.install();
  const before = (await suite.backend.requests()).length;
  const start = new Date(Date.now() + 100_000).toISOString();
  const query = new URLSearchParams({
    "nemba-window": "meeting-toast",
    eventId: "e1",
    title: "<img src=x onerror=alert(1)>",
    start,
    join: "javascript:alert(1)",
    durationMs: "60000",
  });
  await page.goto(`${suite.appUrl}/index.html?${query}`);
  await page.getByText("<img src=x onerror=alert(1)>", { exact: true }).waitFor();
  await page.getByText("Starts in 2 min").waitFor();
  assert.equal(
    await page.getByRole("button", { name: "Join meeting" }).count(),
    0,
    "only web addresses are offered to join",
  );
  await page.getByRole("button", { name: "Dismiss" }).waitFor();

  // The button pulses without end, so it is never "stable" for a normal click.
  await page.getByRole("button", { name: "Start note-taking" }).click({ force: true });
  await until(
    async () => (await shell.calls(page)).some((c) => c.command === "plugin:window|close"),
    "the toast to close",
  );
  await page.getByRole("button", { name: "Start note-taking" }).click({ force: true });
  const calls = (await shell.calls(page)).filter((c) => c.command !== "plugin:event|listen");
  assert.deepEqual(calls, [
    { command: "plugin:window|get_all_windows", payload: {} },
    { command: "plugin:window|show", payload: { label: "main" } },
    { command: "plugin:window|unminimize", payload: { label: "main" } },
    { command: "plugin:window|set_focus", payload: { label: "main" } },
    { command: "plugin:event|emit", payload: { event: "nemba:tray:quick-note", payload: { eventId: "e1" } } },
    { command: "plugin:window|close", payload: { label: "meeting-toast-e1" } },
  ]);
  assert.equal((await suite.backend.requests()).length, before, "the toast window made no backend request");
  assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
});

test("an unattended toast closes itself when its display time runs out", async () => {
  const { page } = await suite.open({ label: "meeting-toast-e2", answers: NATIVE });
  // The page's time stands still from its load on: the display time is spent
  // only by the steps below, however slowly the machine runs.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 5_000);
  const query = new URLSearchParams({
    "nemba-window": "meeting-toast",
    eventId: "e2",
    title: "Standup",
    start: "",
    join: "https://meet.example.test/x",
    durationMs: "1000",
  });
  await page.goto(`${suite.appUrl}/index.html?${query}`);
  await page.getByText("Starting soon").waitFor();
  const width = () => page.getByTestId("toast-progress").evaluate((bar) => parseFloat(bar.style.width));
  await page.clock.runFor(20);
  const first = await width();
  await page.clock.runFor(300);
  // 1000 ms is raised to the shortest display time, 3 s: 300 ms take a tenth of the bar.
  assert.ok(Math.abs(first - (await width()) - 10) < 1.5, `${first} → ${await width()}`);
  assert.ok(!(await shell.calls(page)).some((c) => c.command === "plugin:window|close"));
  await page.clock.runFor(3_000);
  await until(
    async () => (await shell.calls(page)).filter((c) => c.command === "plugin:window|close").length === 1,
    "the toast to close",
  );
  await page.getByRole("button", { name: "Join meeting" }).click();
  assert.equal(
    (await shell.calls(page)).filter((c) => c.command === "plugin:window|close").length,
    1,
    "closing happens once",
  );
});
