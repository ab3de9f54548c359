// One recording from "Quick note" to a note, in Chromium with a scripted
// shell bridge against the local backend; and a failed upload finished by a
// retry from its upload card.
import assert from "node:assert/strict";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { signInOnPage, signInThroughUi, until, waitForLayout } from "../lib/ui.mjs";

let userId;
const EMAIL = "rec@example.test";
const WAV = "/home/u/.local/share/com.quietbrookstudio.nemba/recordings/nemba_recording_1767000000.wav";
const OGG = WAV.replace(/\.wav$/, ".ogg");
const OGG_SIZE = 7 * 1024 * 1024 + 5; // two chunks of the resumable upload
// Compressing and uploading 7 MiB through a shared, busy machine may take a while.
const UPLOAD_WAIT_MS = 60_000;
const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";

const NATIVE = {
  "plugin:window|get_all_windows": { value: ["main"] },
  compress_recording_file_opus: { value: { filePath: OGG, durationSec: 3.4, fileSize: OGG_SIZE, sampleRate: 48000 } },
  recording_file_size: { value: OGG_SIZE },
  read_recording_file_chunk: { fileBytes: OGG_SIZE },
};
const STOPPED = { value: { filePath: WAV, durationSec: 3.4, fileSize: 326444, sampleRate: 48000 } };

const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, (user) => (userId = user.id));

async function signedIn() {
  const browser = await suite.open({ answers: NATIVE });
  const { page } = browser;
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  // The controller's mount (stop and queue anything still recording, discard, clean up) has run.
  await until(async () => (await commands(page)).includes("list_orphaned_recordings"), "the start-up clean-up");
  return browser;
}

const commands = async (page) => (await shell.calls(page)).map((c) => c.command);
const recorderCommands = async (page) =>
  (await commands(page)).filter(
    (c) => !c.startsWith("plugin:") && !c.includes("permission") && c !== "list_orphaned_recordings",
  );
const queue = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("nemba_pending_recordings") ?? "[]"));
const requests = async (method, path) =>
  (await suite.backend.requests()).filter((r) => r.method === method && r.path === path);
const noteRequests = () => requests("POST", "/functions/v1/create-note-from-upload");
const failNoteCreation = (fields = {}) =>
  suite.backend.fail({
    method: "POST",
    path: "/functions/v1/create-note-from-upload",
    status: 503,
    body: { error: "busy" },
    ...fields,
  });

async function recordAndStop(page) {
  const before = (await recorderCommands(page)).length;
  await page.getByRole("button", { name: "Quick note" }).click();
  const source = page.locator(".rec-source");
  await page.getByRole("button", { name: "Pause" }).click();
  await until(async () => (await source.textContent()) === "This computer · paused", "the paused source label");
  await page.getByRole("button", { name: "Resume" }).click();
  await until(async () => (await source.textContent()) === "This computer", "the source label");
  await page.getByRole("button", { name: "Highlight" }).click();
  await shell.answer(page, "stop_recording", STOPPED);
  await page.getByRole("button", { name: "Stop", exact: true }).click();
  return before;
}

test("start, pause, resume and stop make a note with the exact request", async () => {
  const { page } = await signedIn();
  const before = await recordAndStop(page);

  const [create] = await until(
    async () => {
      const found = await noteRequests();
      return found.length && found[0].status === 200 ? found : null;
    },
    "the note request",
    UPLOAD_WAIT_MS,
  );
  assert.deepEqual(Object.keys(create.body), [
    "storagePath",
    "source",
    "durationSec",
    "fileSizeBytes",
    "mimeType",
    "recordedAt",
  ]);
  assert.match(create.body.storagePath, new RegExp(`^${userId}/${UUID}/recording\\.ogg$`));
  assert.deepEqual(
    { ...create.body, storagePath: null, recordedAt: null },
    {
      storagePath: null,
      source: "mic",
      durationSec: 3,
      fileSizeBytes: OGG_SIZE,
      mimeType: "audio/ogg",
      recordedAt: null,
    },
  );
  assert.ok(
    Math.abs(Date.parse(create.body.recordedAt) - Date.now()) < 60_000,
    "recordedAt is the start of the recording",
  );

  await until(
    async () => (await page.locator(".rec-upload").count()) === 0,
    "the upload card to finish",
    UPLOAD_WAIT_MS,
  );
  assert.deepEqual((await recorderCommands(page)).slice(before), [
    "discard_recording",
    "start_recording",
    "pause_recording",
    "resume_recording",
    "stop_recording",
    "compress_recording_file_opus",
    "recording_file_size",
    "read_recording_file_chunk",
    "read_recording_file_chunk",
  ]);
  const start = (await shell.calls(page)).find((c) => c.command === "start_recording");
  assert.deepEqual(start.payload, { captureSystemAudio: true });
  const chunks = (await shell.calls(page))
    .filter((c) => c.command === "read_recording_file_chunk")
    .map((c) => c.payload);
  assert.deepEqual(chunks, [
    { path: OGG, offset: 0, length: 6 * 1024 * 1024 },
    { path: OGG, offset: 6 * 1024 * 1024, length: OGG_SIZE - 6 * 1024 * 1024 },
  ]);

  const notes = await suite.backend.table("notes");
  assert.equal(notes.length, 1);
  assert.equal(notes[0].user_id, userId);
  const markers = await suite.backend.table("recording_markers");
  assert.deepEqual(
    markers.map((m) => [m.note_id, m.user_id, m.type, m.label]),
    [[notes[0].id, userId, "tag", "Highlight"]],
  );
  assert.deepEqual(await queue(page), [], "the finished recording leaves the queue");

  // The indicator window was created as a transparent always-on-top pill, then closed.
  const created = (await shell.calls(page)).find((c) => c.command === "plugin:webview|create_webview_window");
  assert.deepEqual(
    { ...created.payload.options, x: null, y: null },
    {
      label: "recording-indicator",
      url: "index.html?nemba-window=recording-indicator",
      title: "Nemba recording",
      width: 200,
      height: 44,
      x: null,
      y: null,
      decorations: false,
      transparent: true,
      resizable: false,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
      shadow: false,
      visibleOnAllWorkspaces: true,
    },
  );
  const pushes = (await shell.calls(page)).filter(
    (c) => c.command === "plugin:event|emit" && c.payload.event === "nemba:indicator:state",
  );
  assert.ok(
    pushes.some((p) => p.payload.payload.phase === "paused"),
    "the pause reached the indicator",
  );
});

test("a backend failure mid-upload leaves a queue entry that a retry finishes without a second note", async () => {
  const { page } = await signedIn();
  await failNoteCreation();
  await recordAndStop(page);

  // The card's title; the feed's pending row shows the failure as well.
  await page.getByText("Upload failed", { exact: true }).waitFor({ timeout: UPLOAD_WAIT_MS });
  const [failed] = await queue(page);
  assert.equal(failed.status, "failed");
  assert.equal(failed.filePath, OGG, "the compressed file replaced the recording");
  assert.match(failed.storagePath, new RegExp(`^${userId}/${UUID}/recording\\.ogg$`));
  assert.equal(failed.noteId, undefined);
  assert.equal(typeof failed.error, "string");
  const uploadsBefore = (await requests("POST", "/storage/v1/upload/resumable")).length;
  const patchesBefore = (await suite.backend.requests()).filter((r) => r.method === "PATCH").length;
  const compressions = (await commands(page)).filter((c) => c === "compress_recording_file_opus").length;

  await page.getByRole("button", { name: "Retry", exact: true }).click();
  await until(
    async () => (await page.locator(".rec-upload").count()) === 0,
    "the retried card to finish",
    UPLOAD_WAIT_MS,
  );

  assert.deepEqual(
    (await noteRequests()).map((r) => r.status),
    [503, 200],
  );
  assert.equal(
    (await noteRequests())[1].body.storagePath,
    failed.storagePath,
    "the retry creates the note from the stored object",
  );
  assert.equal((await requests("POST", "/storage/v1/upload/resumable")).length, uploadsBefore, "no second upload");
  assert.equal((await suite.backend.requests()).filter((r) => r.method === "PATCH").length, patchesBefore);
  assert.equal(
    (await commands(page)).filter((c) => c === "compress_recording_file_opus").length,
    compressions,
    "no second compression",
  );
  assert.equal((await suite.backend.table("notes")).length, 1);
  assert.equal(
    (await suite.backend.table("recording_markers")).length,
    1,
    "the markers were saved once, after the note",
  );
  assert.deepEqual(await queue(page), []);
});

test("while its upload card creates the note, the recording's pending row says it is uploading and offers no second run", async () => {
  const { page } = await signedIn();
  await failNoteCreation({ times: 1 });
  await recordAndStop(page);
  const entry = page.getByRole("region", { name: "Pending Uploads" }).locator(".feed-pending-row");
  await entry.getByText("Upload failed — click to retry").waitFor({ timeout: UPLOAD_WAIT_MS });

  // The card's retry waits at "Creating note…" until the note request is let through.
  let release;
  const held = new Promise((resolve) => (release = resolve));
  let creates = 0;
  await page.route("**/functions/v1/create-note-from-upload", async (route) => {
    creates += 1;
    await held;
    await route.continue();
  });
  await page.getByRole("button", { name: "Retry", exact: true }).click();
  await page.locator(".rec-upload-title", { hasText: "Creating note…" }).waitFor();
  await entry.getByText("Uploading…", { exact: true }).waitFor();
  await entry.locator(".feed-badge", { hasText: "Uploading" }).waitFor();
  await page.getByRole("button", { name: "Uploading · 1" }).waitFor();
  assert.equal(await entry.getByRole("button", { name: "Upload now" }).count(), 0);
  assert.equal(await entry.getByText("Upload failed — click to retry").count(), 0);
  assert.equal(await entry.locator(".feed-pending-main").getAttribute("aria-disabled"), "true");
  const sizeReads = (await commands(page)).filter((c) => c === "recording_file_size").length;
  await entry.locator(".feed-pending-main").click({ force: true });

  release();
  await until(
    async () => (await page.locator(".rec-upload").count()) === 0,
    "the retried card to finish",
    UPLOAD_WAIT_MS,
  );
  await entry.waitFor({ state: "detached" });
  assert.equal(creates, 1);
  assert.deepEqual(
    (await noteRequests()).map((r) => r.status),
    [503, 200],
  );
  assert.equal(
    (await commands(page)).filter((c) => c === "recording_file_size").length,
    sizeReads,
    "the row started no run of its own",
  );
  assert.equal((await suite.backend.table("notes")).length, 1);
});

test("a recording saved for later waits for its own user: the next user neither sees nor uploads it", async () => {
  const { page } = await signedIn();
  await failNoteCreation({ times: 1 });
  await recordAndStop(page);
  await page.getByRole("button", { name: "Save for later" }).click({ timeout: UPLOAD_WAIT_MS });
  // Nothing records any more when the next user signs in.
  await shell.answer(page, "stop_recording", { error: "not recording" });
  const pending = page.getByRole("region", { name: "Pending Uploads" });
  await pending.locator(".feed-pending-row").waitFor();
  const logOut = async () => {
    await page.getByRole("button", { name: "Log Out" }).click();
    await page.getByRole("button", { name: "Continue with Email" }).waitFor();
  };
  const signInAs = async (email) => {
    const scans = (await commands(page)).filter((c) => c === "list_orphaned_recordings").length;
    await signInOnPage(page, email, "right-pass");
    await waitForLayout(page, email);
    await until(
      async () => (await commands(page)).filter((c) => c === "list_orphaned_recordings").length > scans,
      "the start-up clean-up",
    );
  };
  await logOut();

  const OTHER = "other@example.test";
  await suite.backend.seed({ users: [{ email: OTHER, password: "right-pass" }] });
  await signInAs(OTHER);
  const emptyFeed = page.getByText("No notes yet", { exact: true });
  await until(async () => (await emptyFeed.count()) + (await pending.count()) > 0, "the feed");
  assert.equal(await pending.count(), 0, "the other user's recording is not shown");
  assert.equal((await queue(page)).length, 1, "it stays queued");
  await logOut();
  assert.deepEqual(
    (await noteRequests()).map((r) => r.status),
    [503],
    "no upload for the other user",
  );

  await signInAs(EMAIL);
  await pending.getByRole("button", { name: "Upload now" }).click();
  await pending.waitFor({ state: "detached", timeout: UPLOAD_WAIT_MS });
  const notes = await suite.backend.table("notes");
  assert.deepEqual(
    notes.map((n) => n.user_id),
    [userId],
  );
});

test("the indicator window mirrors the pushed state and sends its commands back", async () => {
  const { page } = await suite.open({ label: "recording-indicator" });
  await page.goto(`${suite.appUrl}/login`);
  await page.evaluate(() => localStorage.setItem("nemba_recording_indicator_pos_v1", "not json"));
  await page.goto(`${suite.appUrl}/index.html?nemba-window=recording-indicator`);
  const time = page.getByTestId("indicator-time");
  await time.waitFor();
  assert.equal(await time.textContent(), "00:00", "before the first push");

  await until(
    () => shell.deliver(page, "nemba:indicator:state", { phase: "paused", elapsed: 42, meetingTitle: "Weekly sync" }),
    "the state listener",
  );
  await page.getByText("Paused", { exact: true }).waitFor();
  await page.getByText("Weekly sync", { exact: true }).waitFor();
  await new Promise((r) => setTimeout(r, 1200));
  assert.equal(await time.textContent(), "00:42", "a paused pill does not count on");
  const sizes = (await shell.calls(page))
    .filter((c) => c.command === "plugin:window|set_size")
    .map((c) => c.payload.value.width);
  assert.equal(sizes.at(-1), 320, "a meeting title widens the pill");

  await shell.deliver(page, "nemba:indicator:state", { phase: "recording", elapsed: 50, meetingTitle: null });
  await until(async () => (await time.textContent()) === "00:51", "the pill counting on between pushes");
  const widths = (await shell.calls(page))
    .filter((c) => c.command === "plugin:window|set_size")
    .map((c) => c.payload.value.width);
  assert.equal(widths.at(-1), 200);

  // Everything the narrow pill shows lies inside its 200 × 44 window, the widest time and the countdown too.
  await page.setViewportSize({ width: 200, height: 44 });
  const outside = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".ind-pill *")]
        .map((el) => [el.className.baseVal ?? el.className, el.getBoundingClientRect()])
        .filter(([, r]) => r.width > 0 && (r.left < 0 || r.top < 0 || r.right > 200 || r.bottom > 44))
        .map(([name]) => name),
    );
  await shell.deliver(page, "nemba:indicator:state", {
    phase: "paused",
    elapsed: 3725,
    meetingTitle: null,
    autoStop: null,
  });
  await page.getByText("Paused", { exact: true }).waitFor();
  assert.deepEqual(await outside(), [], "paused at 1:02:05");
  const fireAt = await page.evaluate(() => Date.now() + 7500);
  await shell.deliver(page, "nemba:indicator:state", {
    phase: "paused",
    elapsed: 3725,
    meetingTitle: null,
    autoStop: { reason: "silence", fireAt },
  });
  await page.getByText("Stops in 8s", { exact: true }).waitFor();
  await until(
    async () => (await page.getByTestId("indicator-autostop").textContent()) === "Stops in 7s",
    "the countdown",
  );
  assert.deepEqual(await outside(), [], "with the auto-stop countdown");
  await shell.deliver(page, "nemba:indicator:state", {
    phase: "recording",
    elapsed: 60,
    meetingTitle: null,
    autoStop: null,
  });
  await until(async () => (await page.getByTestId("indicator-autostop").count()) === 0, "the countdown to go");

  for (const name of ["Pause", "Stop recording", "Open Nemba"]) await page.getByRole("button", { name }).click();
  const emitted = (await shell.calls(page))
    .filter((c) => c.command === "plugin:event|emit")
    .map((c) => [c.payload.event, c.payload.payload]);
  assert.deepEqual(emitted, [
    ["nemba:indicator:toggle-pause", null],
    ["nemba:indicator:stop", null],
    ["nemba:indicator:open", null],
  ]);
});

test("the main window carries out the indicator's commands", async () => {
  const { page } = await signedIn();
  await page.getByRole("button", { name: "Quick note" }).click();
  await page.getByRole("button", { name: "Pause" }).waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".rec-pill").waitFor();

  assert.equal(await shell.deliver(page, "nemba:indicator:toggle-pause", null), true);
  await page.locator(".rec-pill", { hasText: "Paused" }).waitFor();
  await shell.deliver(page, "nemba:indicator:open", null);
  await page.getByRole("button", { name: "Resume" }).waitFor();
  const focus = (await commands(page)).filter((c) =>
    ["plugin:window|show", "plugin:window|unminimize", "plugin:window|set_focus"].includes(c),
  );
  assert.deepEqual(focus, ["plugin:window|show", "plugin:window|unminimize", "plugin:window|set_focus"]);

  await shell.answer(page, "stop_recording", STOPPED);
  await shell.answer(page, "plugin:window|get_all_windows", { value: ["main", "recording-indicator"] });
  await shell.deliver(page, "nemba:indicator:stop", null);
  await until(
    async () => (await noteRequests()).some((r) => r.status === 200),
    "the note from a stop in the pill",
    UPLOAD_WAIT_MS,
  );
  const closed = (await shell.calls(page)).find((c) => c.command === "plugin:window|close");
  assert.deepEqual(closed.payload, { label: "recording-indicator" });
});

test("a photo and a highlight open over the whole window; a click in the top strip closes only them", async () => {
  const { page } = await signedIn();
  await page.getByRole("button", { name: "Quick note" }).click();
  await page.getByRole("button", { name: "Pause" }).waitFor();
  const png = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
    "base64",
  );
  await page
    .locator(".rec-sheet input[type=file]")
    .setInputFiles({ name: "shot.png", mimeType: "image/png", buffer: png });
  await page.getByRole("button", { name: "Highlight" }).click();

  const topStrip = async () => {
    const { width } = page.viewportSize();
    await page.mouse.click(width / 2, 10); // above the sheet, which starts 48 px down
  };
  const overlayStays = async () => {
    await new Promise((r) => setTimeout(r, 400)); // longer than the sheet takes to slide out
    assert.equal(await page.locator(".rec-overlay.shown").count(), 1, "the overlay stays open");
    assert.equal(await page.locator(".rec-pill").count(), 0, "no pill stands in for it");
  };

  await page.locator(".rec-marker-chip[title=Photo]").click();
  const full = page.getByAltText("Full size");
  await full.waitFor();
  await topStrip();
  await until(async () => (await full.count()) === 0, "the photo to close");
  await overlayStays();

  await page.locator(".rec-marker-chip[title=Highlight]").click();
  const dialog = page.locator(".rec-highlight-card");
  await dialog.waitFor();
  await topStrip();
  await until(async () => (await dialog.count()) === 0, "the highlight dialog to close");
  await overlayStays();
});

test('in a plain browser "Quick note" shows the error view and leaves no failure unhandled', async () => {
  const browser = await suite.open({ shell: false });
  const { page } = browser;
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  await page.getByRole("button", { name: "Quick note" }).click();
  await page.getByText("Something went wrong").waitFor();
  await page.getByText(/Could not access microphone/).waitFor();
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(
    browser.console.filter((line) => line.startsWith("pageerror")),
    [],
  );
});
