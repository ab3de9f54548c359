// Calendars in Chromium against the local backend: the feed's upcoming
// strip, connecting a calendar through the browser sign-in's callback (and
// refusing one that answers no sign-in started here), the meeting picker on
// the note page, and the link a recording's note gets when it is uploaded.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { pathname, seeText, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let me;
const EMAIL = "cal@example.test";
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const OPEN_URL = "plugin:opener|open_url";
const DEEP_LINK = "deep-link://new-url";

const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, (user) => (me = user));

/** A connection of mine with these events (start `at` ms from now, an hour long unless `end` says). */
async function seedCalendar(events, { provider = "google", email = "me@gmail.test" } = {}) {
  const connection = { id: randomUUID(), user_id: me.id, provider, provider_email: email };
  const rows = events.map(({ at, start, end, ...fields }) => {
    const begins = start ?? Date.now() + at;
    return {
      id: randomUUID(),
      calendar_connection_id: connection.id,
      start_time: new Date(begins).toISOString(),
      end_time: new Date(end ?? begins + HOUR).toISOString(),
      ...fields,
    };
  });
  await suite.backend.seed({ rows: { calendar_connections: [connection], calendar_events: rows } });
  return { connection, events: rows };
}

async function signedIn(answers = {}) {
  const browser = await suite.open({ answers: { "plugin:window|get_all_windows": { value: ["main"] }, ...answers } });
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(browser.page, EMAIL);
  return browser;
}

const requests = async (method, path) =>
  (await suite.backend.requests()).filter((r) => r.method === method && r.path === path);
const openedUrls = async (page) =>
  (await shell.calls(page)).filter((c) => c.command === OPEN_URL).map((c) => c.payload.url);
const script = (body) => suite.backend.script(body);
const settle = () => new Promise((r) => setTimeout(r, 600));

test("upcoming events on the backend fill the feed's strip; only a web join address is offered", async () => {
  await seedCalendar([
    { at: 30 * MINUTE, title: "Design review", conference_url: "https://meet.example/abc" },
    { at: 3 * HOUR, title: "Odd link", conference_url: "javascript:alert(1)" },
    { at: 5 * HOUR, title: "Cancelled one", is_cancelled: true },
    { at: -5 * HOUR, title: "Long gone" },
  ]);
  const { page } = await signedIn();
  const strip = page.getByRole("region", { name: "Upcoming" });
  await strip.getByText("Design review", { exact: true }).waitFor({ timeout: TIMEOUT });
  await strip.getByText("Odd link", { exact: true }).waitFor();
  assert.deepEqual(await strip.locator(".feed-event-title").allTextContents(), ["Design review", "Odd link"]);
  assert.equal(
    await strip.getByRole("button", { name: "Join", exact: true }).count(),
    1,
    "no Join for a javascript: address",
  );
  await strip.getByRole("button", { name: "Join", exact: true }).click();
  await until(async () => (await openedUrls(page)).includes("https://meet.example/abc"), "the join address opened");
  assert.equal(await page.getByTestId("recording-overlay").count(), 0, "Join does not pick the card");
});

test("the Calendars screen connects through a callback with the flow's state and refuses others", async () => {
  const { page, console: log } = await signedIn();
  // Nothing connected: the feed offers the calendar, which opens the screen.
  await page.getByRole("button", { name: /Connect your calendar/ }).click();
  await until(() => pathname(page) === "/calendars", "the Calendars screen");
  await seeText(page, "Manage Calendars");
  await page.getByRole("button", { name: /Outlook Calendar/ }).waitFor();
  assert.equal(await page.getByText("Add Calendar", { exact: true }).count(), 0);
  assert.equal(await page.getByText("All supported calendars are connected").count(), 0);

  await page.getByRole("button", { name: /Google Calendar/ }).click();
  const [authUrl] = await until(async () => {
    const urls = await openedUrls(page);
    return urls.length ? urls : null;
  }, "the browser sign-in");
  const state = new URL(authUrl).searchParams.get("state");
  assert.match(state, /^[0-9a-z]+\.desktop\.google$/);
  assert.equal(new URL(authUrl).searchParams.get("redirect_uri"), `${suite.backend.url}/auth/calendars`);
  assert.ok(
    await page.getByRole("button", { name: /Google Calendar/ }).isDisabled(),
    "the button waits for the callback",
  );

  const connects = () => requests("POST", "/functions/v1/calendar-auth");
  const callback = (query) => shell.deliver(page, DEEP_LINK, [`nemba://auth/google-calendar?${query}`]);
  assert.ok(await callback("code=FORGED-CODE&state=forged.desktop.google"));
  // Google's state on Outlook's callback, and Outlook's callback without a state while no Outlook sign-in waits.
  await shell.deliver(page, DEEP_LINK, [
    `nemba://auth/outlook-calendar?code=OUTLOOK-CODE&state=${encodeURIComponent(state)}`,
  ]);
  await shell.deliver(page, DEEP_LINK, ["nemba://auth/outlook-calendar?code=OUTLOOK-CODE"]);
  await settle();
  assert.equal((await connects()).length, 0, "no sign-in answers these");

  await script({ function: "calendar-auth", providerEmail: "me@gmail.test" });
  await callback(`code=GOOD-CODE&state=${encodeURIComponent(state)}`);
  const [connect] = await until(async () => ((await connects()).length ? connects() : null), "the connect call");
  // The backend's request log keeps no codes.
  assert.deepEqual(connect.body, {
    action: "connect",
    code: "[redacted]",
    redirectUri: `${suite.backend.url}/auth/calendars`,
  });
  await seeText(page, "Google Calendar");
  await seeText(page, "me@gmail.test");
  await seeText(page, "Add Calendar");
  assert.equal(await page.getByRole("button", { name: /Google Calendar/ }).count(), 0);

  // The same callback again finds its flow gone.
  await callback(`code=GOOD-CODE&state=${encodeURIComponent(state)}`);
  await settle();
  assert.equal((await connects()).length, 1);
  assert.equal((await suite.backend.table("calendar_connections")).length, 1);
  assert.ok(
    !log.some((line) => /GOOD-CODE|FORGED-CODE|OUTLOOK-CODE|desktop\.google/.test(line)),
    "no code or state in the console",
  );

  await page.getByRole("button", { name: "Disconnect" }).click();
  await page.getByRole("button", { name: /Google Calendar/ }).waitFor({ timeout: TIMEOUT });
  assert.deepEqual(await suite.backend.table("calendar_connections"), []);
});

test("the meeting picker pages past events, switches tabs, links the note; the chip shows and unlinks it", async () => {
  const past = Array.from({ length: 35 }, (_, i) => ({
    at: -(i + 1) * HOUR,
    title: `Past ${String(i + 1).padStart(2, "0")}`,
  }));
  const { events } = await seedCalendar([
    ...past,
    { at: 26 * HOUR, title: "Tomorrow's planning", location: "Room <b>4</b>" },
  ]);
  const noteId = randomUUID();
  await suite.backend.seed({
    rows: { notes: [{ id: noteId, user_id: me.id, title: "Quarterly notes", status: "ready" }] },
  });
  const { page } = await signedIn();
  await page.goto(`${suite.appUrl}/notes/${noteId}`);
  await page.locator(".note-title").waitFor({ timeout: TIMEOUT });
  const feedReads = (await requests("GET", "/rest/v1/calendar_events")).length;
  await page.getByRole("button", { name: "Link to a meeting" }).click();
  // The picker's reads have one bound on the start; the poller's windows (which may poll meanwhile) have two.
  const eventReads = async () =>
    (await requests("GET", "/rest/v1/calendar_events"))
      .slice(feedReads)
      .filter((r) => new URLSearchParams(r.query).getAll("start_time").length === 1);

  const picker = page.getByRole("dialog", { name: "Select a meeting" });
  const listed = () => picker.locator(".cal-event-title").allTextContents();
  await until(async () => (await listed()).length === 30, "the first page");
  assert.deepEqual((await listed()).slice(0, 2), ["Past 01", "Past 02"], "newest first");
  await picker.locator(".cal-list-marker").scrollIntoViewIfNeeded();
  await until(async () => (await listed()).length === 35, "the second page");
  await settle();
  const pages = (await eventReads()).map((r) => new URLSearchParams(r.query).get("offset") ?? "0");
  assert.deepEqual(pages, ["0", "30"], "no page after the short one");

  await picker.getByRole("tab", { name: "Upcoming" }).click();
  await picker.getByText("Tomorrow's planning").waitFor({ timeout: TIMEOUT });
  await picker.getByText("Room <b>4</b>").waitFor();
  await picker.getByRole("tab", { name: "Past & Now" }).click();
  await until(async () => (await listed()).length === 30, "the first page again");
  const anchors = new Set(
    (await eventReads()).map((r) => new URLSearchParams(r.query).get("start_time").replace(/^(lte|gt)\./, "")),
  );
  assert.equal(anchors.size, 1, "the anchor stays the time the picker opened");

  await picker.getByText("Past 02", { exact: true }).click();
  await until(async () => (await picker.count()) === 0, "the picker to close");
  const chip = page.getByTestId("linked-event-chip");
  await chip.getByText("Past 02").waitFor();
  await until(async () => (await suite.backend.table("note_calendar_events")).length === 1, "the link");
  assert.equal((await suite.backend.table("note_calendar_events"))[0].calendar_event_id, events[1].id);

  // The link is read back with the page.
  await page.reload();
  await chip.getByText("Past 02").waitFor({ timeout: TIMEOUT });
  await chip.hover();
  await chip.getByRole("button", { name: "Unlink meeting" }).click();
  await page.getByRole("button", { name: "Link to a meeting" }).waitFor();
  await until(async () => (await suite.backend.table("note_calendar_events")).length === 0, "the unlink");
});

const WAV = "/home/u/.local/share/com.quietbrookstudio.nemba/recordings/nemba_recording_1767000000.wav";
const OGG = WAV.replace(/\.wav$/, ".ogg");
const OGG_SIZE = 4096;
const RECORDER = {
  compress_recording_file_opus: { value: { filePath: OGG, durationSec: 3, fileSize: OGG_SIZE, sampleRate: 48000 } },
  recording_file_size: { value: OGG_SIZE },
  read_recording_file_chunk: { fileBytes: OGG_SIZE },
};

async function recordOnce(page, { chooseInOverlay } = {}) {
  await page.getByRole("button", { name: "Quick note" }).click();
  await page.getByRole("button", { name: "Pause" }).waitFor({ timeout: TIMEOUT });
  if (chooseInOverlay) {
    await page.getByTestId("recording-overlay").getByRole("button", { name: "Link to a meeting" }).click();
    const picker = page.getByRole("dialog", { name: "Select a meeting" });
    await picker.getByText(chooseInOverlay, { exact: true }).click();
    await page.getByTestId("recording-overlay").getByText(chooseInOverlay).waitFor();
  }
  await shell.answer(page, "stop_recording", {
    value: { filePath: WAV, durationSec: 3, fileSize: 96044, sampleRate: 48000 },
  });
  await page.getByRole("button", { name: "Stop", exact: true }).click();
}

test("an uploaded recording's note is linked to the event chosen on the overlay, else to the one in the window", async () => {
  // The page's clock stands still at T; the window is T − 15 min to T + 2 h, both ends included.
  const T = Math.floor(Date.now() / 1000) * 1000;
  const { events } = await seedCalendar([
    { start: T - 15 * MINUTE - 1000, title: "Just too early" },
    { start: T - 15 * MINUTE, title: "Standup" },
    { start: T + HOUR, title: "Later in the window" },
  ]);
  const browser = await suite.open({ answers: { "plugin:window|get_all_windows": { value: ["main"] }, ...RECORDER } });
  const { page } = browser;
  await page.clock.setFixedTime(T);
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);

  const links = async () => {
    const notes = await suite.backend.table("notes");
    const linked = await suite.backend.table("note_calendar_events");
    return notes.map((n) => linked.find((l) => l.note_id === n.id)?.calendar_event_id ?? null);
  };
  const title = (id) => events.find((e) => e.id === id)?.title ?? null;

  await recordOnce(page);
  await until(async () => (await links()).some((id) => id !== null), "the automatic link", 60_000);
  assert.deepEqual((await links()).map(title), ["Standup"]);

  await until(async () => (await page.locator(".rec-upload").count()) === 0, "the first upload to finish", 60_000);
  await recordOnce(page, { chooseInOverlay: "Just too early" });
  await until(
    async () => (await links()).length === 2 && (await links()).every((id) => id !== null),
    "the chosen link",
    60_000,
  );
  assert.deepEqual((await links()).map(title).sort(), ["Just too early", "Standup"]);
});
