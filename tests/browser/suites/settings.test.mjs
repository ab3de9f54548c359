// The theme and the user settings row, in Chromium against the local backend.
import assert from "node:assert/strict";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { pathname, seeText, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let userId;
const EMAIL = "ada@example.test";
const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, (user) => (userId = user.id));

const isDark = (page) => page.evaluate(() => document.documentElement.classList.contains("dark"));
// The scheme is applied by an effect after the change: wait for it rather than race it.
const expectDark = (page, dark) =>
  until(async () => (await isDark(page)) === dark, dark ? "the dark scheme" : "the light scheme");
const storedMode = (page) => page.evaluate(() => localStorage.getItem("nemba_theme_mode"));
const settingsRow = async () => (await suite.backend.table("user_settings")).find((r) => r.user_id === userId);
/** The Settings screen's theme buttons. */
async function chooseTheme(page, label) {
  if (pathname(page) !== "/settings") await page.goto(`${suite.appUrl}/settings`);
  await page.getByRole("group", { name: "Theme" }).getByRole("button", { name: label }).click();
}
const hook = (page, name, arg) =>
  page.evaluate(
    async ([n, a]) => {
      await new Promise((r) =>
        (function wait() {
          window.__NEMBA_E2E__ ? r() : setTimeout(wait, 20);
        })(),
      );
      const result = await window.__NEMBA_E2E__[n](a);
      return result && typeof result === "object" && "error" in result
        ? { error: result.error ? result.error.message : null }
        : (result ?? null);
    },
    [name, arg],
  );

test("the theme follows the user's row at sign-in and the theme chosen in Settings survives a reload", async () => {
  await suite.backend.seed({ rows: { user_settings: [{ user_id: userId, theme_mode: "dark", chat_model: "kept" }] } });
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  await page.evaluate(() => localStorage.setItem("nemba_theme_mode", "light"));
  await page.reload();
  await page.getByText("Welcome to Nemba").waitFor();
  await expectDark(page, false);

  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  await until(() => isDark(page), "the dark theme from the row");
  assert.equal(await storedMode(page), "dark");

  await chooseTheme(page, "Light");
  await expectDark(page, false);
  assert.equal(await storedMode(page), "light");
  const row = await until(
    async () => ((await settingsRow()).theme_mode === "light" ? settingsRow() : null),
    "the light theme written",
  );
  assert.equal(row.chat_model, "kept", "other columns stay as they are");

  await page.reload();
  await waitForLayout(page, EMAIL);
  await new Promise((r) => setTimeout(r, 300));
  await expectDark(page, false);
  assert.equal(
    await page
      .getByRole("group", { name: "Theme" })
      .getByRole("button", { name: "Light" })
      .getAttribute("aria-pressed"),
    "true",
  );

  // With the backend unreadable the stored choice alone carries the theme.
  await chooseTheme(page, "Dark");
  await until(async () => (await settingsRow()).theme_mode === "dark", "the dark theme written");
  await suite.backend.fail({
    method: "GET",
    path: "/rest/v1/user_settings",
    status: 500,
    body: { message: "down" },
    times: 20,
  });
  await page.reload();
  await waitForLayout(page, EMAIL);
  await expectDark(page, true);
});

test("saving a setting writes the row and reads back; a unique clash retries as an update", async () => {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  assert.deepEqual(await hook(page, "saveUserSettings", { chatModel: "m1" }), { error: "Not authenticated" });
  assert.equal((await hook(page, "getUserSettings")).chatModel, "auto", "signed out: defaults");
  assert.deepEqual(
    (await suite.backend.requests()).filter((r) => r.path.startsWith("/rest/")),
    [],
    "signed out: nothing written",
  );

  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  assert.equal((await hook(page, "getUserSettings")).audioStorageMode, "cloud_and_local", "no row yet: defaults");

  assert.deepEqual(
    await hook(page, "saveUserSettings", { chatModel: "m1", autoTranscribe: false, defaultTaskProvider: null }),
    { error: null },
  );
  let row = await settingsRow();
  assert.equal(row.chat_model, "m1");
  assert.equal(row.auto_transcribe, false);
  assert.equal(row.default_task_provider, null);
  assert.equal(row.summary_model, "auto", "columns not given take the backend's defaults");
  const readBack = await hook(page, "getUserSettings");
  assert.equal(readBack.chatModel, "m1");
  assert.equal(readBack.autoTranscribe, false);

  // The row "appeared meanwhile": the upsert meets a unique clash and the write goes through as an update.
  await suite.backend.fail({
    method: "POST",
    path: "/rest/v1/user_settings",
    status: 409,
    body: {
      code: "23505",
      details: null,
      hint: null,
      message: 'duplicate key value violates unique constraint "user_settings_pkey"',
    },
  });
  assert.deepEqual(await hook(page, "saveUserSettings", { vocabulary: "Nemba, PGlite" }), { error: null });
  row = await settingsRow();
  assert.equal(row.vocabulary, "Nemba, PGlite");
  assert.equal(row.chat_model, "m1");
  const writes = (await suite.backend.requests())
    .filter((r) => r.path === "/rest/v1/user_settings" && r.method !== "GET")
    .slice(-2);
  assert.deepEqual(
    writes.map((r) => [r.method, r.status]),
    [
      ["POST", 409],
      ["PATCH", 204],
    ],
  );
});

test("a small window applies the stored theme and never talks to the backend", async () => {
  const { page, console: lines } = await suite.open({ label: "recording-indicator" });
  await page.goto(`${suite.appUrl}/login`);
  await page.evaluate(() => localStorage.setItem("nemba_theme_mode", "dark"));
  const before = (await suite.backend.requests()).length;
  await page.goto(`${suite.appUrl}/index.html?nemba-window=recording-indicator`);
  await page.locator('[data-window="recording-indicator"]').waitFor({ state: "attached" });
  await new Promise((r) => setTimeout(r, 500));
  await expectDark(page, true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).overflow), "hidden");
  assert.equal((await suite.backend.requests()).length, before, "no backend request from the small window");
  assert.equal(await storedMode(page), "dark", "the small window never writes the mode");
  assert.deepEqual(
    lines.filter((l) => l.startsWith("pageerror")),
    [],
  );
});

// ---- the Settings screen ----

async function signIn(page, email = EMAIL) {
  await signInThroughUi(page, suite.appUrl, email, "right-pass");
  await waitForLayout(page, email);
}
async function openSettings(page) {
  await page.goto(`${suite.appUrl}/settings`);
  await page.getByRole("region", { name: "Account" }).waitFor({ timeout: TIMEOUT });
}
const settingsRowOf = (page, title) =>
  page.locator(".settings-row", { has: page.locator(".settings-row-title", { hasText: title }) });
const dialog = (page, name) => page.getByRole("dialog", { name });
async function chooseModel(page, rowTitle, label) {
  await settingsRowOf(page, rowTitle).locator(".model-picker-button").click();
  await dialog(page, "Choose model")
    .getByRole("button", { name: new RegExp(`^${label}`) })
    .click();
}
async function fillDialog(page, rowTitle, dialogName, text) {
  await settingsRowOf(page, rowTitle).click();
  const box = dialog(page, dialogName);
  await box.locator("input, textarea").fill(text);
  await box.getByRole("button", { name: "Save" }).click();
  await box.waitFor({ state: "detached" });
}
const retention = (page, title) =>
  page.getByRole("group", { name: "Audio retention mode" }).getByRole("button", { name: title });
const untilRow = (what, columns) =>
  until(async () => {
    const row = await settingsRow();
    return row && Object.entries(columns).every(([column, value]) => row[column] === value) ? row : null;
  }, what);
const writesOfSettings = async () =>
  (await suite.backend.requests()).filter((r) => r.path === "/rest/v1/user_settings" && r.method !== "GET");

test("each Settings control saves its own column, the first creating the row, and all read back after a reload", async () => {
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);

  // No row yet: the first change creates it with the shown auto-transcribe and display name.
  await chooseModel(page, "Chat model", "Swift");
  const created = await untilRow("the row created", { chat_model: "nemba-swift" });
  assert.deepEqual([created.auto_transcribe, created.display_name], [true, null]);

  const steps = [
    ["summary model", () => chooseModel(page, "Summary model", "Scribe"), { summary_model: "nemba-scribe" }],
    [
      "output language",
      async () => {
        await page.getByRole("button", { name: "Output language: Auto" }).click();
        await page
          .getByRole("listbox", { name: "Output language" })
          .getByRole("button", { name: /^Deutsch/ })
          .click();
      },
      { summary_language: "German" },
    ],
    [
      "auto-transcribe",
      () => page.getByRole("switch", { name: "Auto Transcribe" }).click(),
      { auto_transcribe: false },
    ],
    [
      "display name",
      () => fillDialog(page, "Display Name", "Edit Display Name", "  Ada Lovelace  "),
      { display_name: "Ada Lovelace" },
    ],
    ["glossary", () => fillDialog(page, "Glossary", "Glossary", " Nemba, PGlite "), { vocabulary: "Nemba, PGlite" }],
    ["username", () => fillDialog(page, "Username", "Edit Username", "ada.l"), { username: "ada.l" }],
    ["audio retention", () => retention(page, "Cloud only").click(), { audio_storage_mode: "cloud_only" }],
    [
      "display name cleared",
      () => fillDialog(page, "Display Name", "Edit Display Name", "   "),
      { display_name: null },
    ],
  ];
  for (const [what, act, columns] of steps) {
    await act();
    await untilRow(what, columns);
  }
  assert.deepEqual(
    (await writesOfSettings()).map((w) => w.method),
    [
      "POST",
      ...Array(steps.length)
        .fill(null)
        .map((_, i) => (steps[i][0] === "username" ? "POST" : "PATCH")),
    ],
  );
  // System audio capture is this computer's preference, kept in browser storage.
  await page.getByRole("switch", { name: "Capture System Audio" }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem("nemba_capture_system_audio")), "0");
  assert.equal(await page.getByRole("button", { name: "Test system audio →" }).count(), 0, "no self test while off");

  await page.reload();
  await openSettings(page);
  // A picker shows "Auto" until the model catalogue has arrived.
  const pickerShows = (rowTitle, label) =>
    until(
      async () => (await settingsRowOf(page, rowTitle).locator(".model-picker-button").innerText()).includes(label),
      `${rowTitle}: ${label}`,
    );
  await pickerShows("Chat model", "Swift");
  await pickerShows("Summary model", "Scribe");
  await page.getByRole("button", { name: "Output language: Deutsch" }).waitFor();
  assert.equal(await page.getByRole("switch", { name: "Auto Transcribe" }).getAttribute("aria-checked"), "false");
  assert.equal(await page.getByRole("switch", { name: "Capture System Audio" }).getAttribute("aria-checked"), "false");
  assert.equal(await settingsRowOf(page, "Display Name").locator(".settings-row-line").innerText(), "Not set");
  assert.equal(await settingsRowOf(page, "Username").locator(".settings-row-line").innerText(), "@ada.l");
  assert.equal(await settingsRowOf(page, "Glossary").locator(".settings-row-line").innerText(), "Custom terms");
  assert.equal(await retention(page, "Cloud only").getAttribute("aria-pressed"), "true");
  await seeText(page, "Keep audio in the cloud. Saves local storage. Access on any device.");
  await seeText(page, "Push action items to Tasks, Linear & more");

  await page.getByRole("region", { name: "Session" }).getByRole("button", { name: "Log Out" }).click();
  await until(() => pathname(page) === "/login", "the sign-in screen");
  await seeText(page, "Welcome to Nemba");
});

test("the username field keeps only what a handle may hold; a taken name keeps the dialog open; the glossary stops at 600", async () => {
  const [{ id: bobId }] = (await suite.backend.seed({ users: [{ email: "bob@example.test", password: "right-pass" }] }))
    .users;
  await suite.backend.seed({ rows: { user_settings: [{ user_id: bobId, username: "grace" }] } });
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);

  await settingsRowOf(page, "Username").click();
  const box = dialog(page, "Edit Username");
  const field = box.getByPlaceholder("username");
  await field.pressSequentially("Ada+Lovelace1");
  assert.equal(await field.inputValue(), "adalovelace1");
  await box.getByText("Your unique handle — lowercase letters, numbers, and . _ -").waitFor();

  await field.fill("+++");
  await box.getByRole("button", { name: "Save" }).click();
  await box.getByText("Use lowercase letters, numbers, and . _ -", { exact: true }).waitFor();

  await field.fill("Grace");
  assert.equal(await field.inputValue(), "grace");
  await field.press("Enter");
  await box.getByText("That username is already taken. Try another.").waitFor();
  assert.equal(await box.isVisible(), true, "the dialog stays open");
  assert.equal(await settingsRow(), undefined, "nothing stored");

  await field.fill("ada");
  assert.equal(
    await box.getByText("That username is already taken. Try another.").count(),
    0,
    "typing clears the error",
  );
  await page.keyboard.press("Escape");
  await box.waitFor({ state: "detached" });
  assert.equal(await settingsRowOf(page, "Username").locator(".settings-row-line").innerText(), "Not set");

  await settingsRowOf(page, "Glossary").click();
  const glossary = dialog(page, "Glossary");
  await glossary.locator("textarea").fill("x".repeat(650));
  assert.equal((await glossary.locator("textarea").inputValue()).length, 600);
  const counter = glossary.getByTestId("glossary-count");
  assert.equal(await counter.innerText(), "600/600");
  assert.match(await counter.getAttribute("class"), /full/);
});

test("a mode without a cloud copy asks first and turns auto-transcribe on; the others switch at once", async () => {
  await suite.backend.seed({
    rows: { user_settings: [{ user_id: userId, auto_transcribe: false, audio_storage_mode: "cloud_only" }] },
  });
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);

  await retention(page, "Privacy Mode").click();
  let confirm = dialog(page, "Switch to Privacy Mode?");
  await confirm
    .getByText(
      "Auto-transcribe will be turned on. New recordings will be transcribed, then both the cloud and on-device copies are deleted. Only the transcript is kept.",
    )
    .waitFor();
  await confirm.getByRole("button", { name: "Cancel" }).click();
  assert.equal(await retention(page, "Cloud only").getAttribute("aria-pressed"), "true");
  assert.deepEqual(await writesOfSettings(), [], "a cancelled switch writes nothing");

  await retention(page, "Privacy Mode").click();
  await dialog(page, "Switch to Privacy Mode?").getByRole("button", { name: "Switch" }).click();
  await untilRow("both columns", { audio_storage_mode: "none", auto_transcribe: true });
  assert.equal((await writesOfSettings()).length, 1, "one write for both");
  const autoTranscribe = page.getByRole("switch", { name: "Auto Transcribe" });
  assert.equal(await autoTranscribe.isDisabled(), true);
  assert.equal(await autoTranscribe.getAttribute("aria-checked"), "true");
  await settingsRowOf(page, "Auto Transcribe").getByText("Required").waitFor();

  await retention(page, "Device Only").click();
  confirm = dialog(page, "Switch to Device Only?");
  assert.equal(
    await confirm.locator(".dialog-message").innerText(),
    "New recordings will be transcribed, then the cloud copy is removed. The audio stays only on this device.",
  );
  await confirm.getByRole("button", { name: "Switch" }).click();
  await untilRow("device only", { audio_storage_mode: "local_only" });

  await retention(page, "Cloud only").click();
  assert.equal(await page.getByRole("dialog").count(), 0, "no confirmation");
  await untilRow("cloud only", { audio_storage_mode: "cloud_only", auto_transcribe: true });
  assert.equal(await autoTranscribe.isDisabled(), false);
});

const WORKING = {
  available: true,
  started: true,
  permissionGranted: true,
  frames: 86400,
  peak: 0.25,
  sampleRate: 48000,
  message: "Working — Nemba heard this computer's audio for 1.8 seconds. System audio will be recorded.",
  diagnostics:
    "server=1(0) monitor=1 stream=1(0) connect=1(0) running=1(0) callbacks=45 frames=86400 channels=2 rate=48000 source=alsa_output.pci-0000_00_1f.3.analog-stereo.monitor err=(none)",
};
const SILENT = {
  ...WORKING,
  peak: 0.0002,
  message:
    "Nemba listened for 1.8 seconds but heard only silence. Play something through the default output (and check in the sound settings that its monitor is not muted), then test again.",
  diagnostics: "",
};

test("the system-audio self test shows working, silent and failed results; the recordings folder is revealed", async () => {
  const folder = "/home/ada/.local/share/com.quietbrookstudio.nemba/recordings";
  const { page } = await suite.open({
    answers: {
      system_audio_self_test: { value: WORKING },
      recordings_dir_path: { value: folder },
      reveal_in_finder: { value: true },
    },
  });
  await signIn(page);
  await openSettings(page);

  const result = page.getByTestId("self-test-result");
  const runTest = async () => {
    await page.getByRole("button", { name: "Test system audio →" }).click();
    await result.waitFor();
  };
  await runTest();
  assert.equal(await result.locator(".settings-selftest-message").innerText(), WORKING.message);
  assert.match(await result.locator(".settings-selftest-message").getAttribute("class"), /working/);
  // The capturer's counters go to the log; the user reads a sentence.
  assert.equal(
    await result.locator(".settings-selftest-summary").innerText(),
    "Nemba listened to the sound output for 1.8 s at 48000 Hz.",
  );
  assert.equal(await result.getByText("server=1", { exact: false }).count(), 0);
  assert.equal(await result.getByText("Where to look:", { exact: false }).count(), 0, "only when no frames arrived");
  const [box, summary] = await Promise.all([
    result.boundingBox(),
    result.locator(".settings-selftest-summary").boundingBox(),
  ]);
  assert.ok(summary.x + summary.width <= box.x + box.width + 0.5, "the summary wraps inside the row");

  await shell.answer(page, "system_audio_self_test", { value: SILENT });
  await runTest();
  assert.equal(await result.locator(".settings-selftest-message").innerText(), SILENT.message);
  assert.doesNotMatch(await result.locator(".settings-selftest-message").getAttribute("class"), /working/);
  assert.equal(await result.locator(".settings-selftest-summary").count(), 0, "no summary without diagnostics");

  await shell.answer(page, "system_audio_self_test", {
    error: "system_audio_self_test failed: the worker pool stopped",
  });
  await runTest();
  assert.equal(await result.locator(".settings-selftest-message").innerText(), "System-audio test failed.");
  await result
    .getByText("Where to look: your desktop's sound settings, or a volume control such as pavucontrol.")
    .waitFor();
  assert.equal(
    (await result.getByRole("link").count()) + (await result.getByRole("button").count()),
    0,
    "said, not offered: nothing here opens that page",
  );
  const tests = (await shell.calls(page))
    .map((c) => c.command)
    .filter((c) => c === "request_system_audio_permission" || c === "system_audio_self_test");
  // Each test asks for the permission first. The start-up's own request may
  // come anywhere among them, late on a busy machine: one request is left out.
  const requests = tests.filter((c) => c === "request_system_audio_permission").length;
  assert.ok(requests === 3 || requests === 4, `the tests' requests, and at most the start-up's: ${tests}`);
  assert.equal(tests.filter((c) => c === "system_audio_self_test").length, 3, `three tests: ${tests}`);
  tests.forEach((c, i) => {
    if (c === "system_audio_self_test") assert.equal(tests[i - 1], "request_system_audio_permission", `${tests}`);
  });

  await settingsRowOf(page, "Recordings folder").click();
  await until(async () => (await shell.calls(page)).some((c) => c.command === "reveal_in_finder"), "the reveal");
  assert.deepEqual((await shell.calls(page)).find((c) => c.command === "reveal_in_finder").payload, { path: folder });
});

test("account deletion shows the backend's refusal, then deletes everything of the user and signs out", async () => {
  const [{ id: bobId }] = (await suite.backend.seed({ users: [{ email: "bob@example.test", password: "right-pass" }] }))
    .users;
  const noteId = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
  await suite.backend.seed({
    rows: {
      user_settings: [{ user_id: userId, display_name: "Ada" }, { user_id: bobId }],
      notes: [
        { id: noteId(1), user_id: userId, title: "Standup" },
        { id: noteId(2), user_id: bobId, title: "Bob's" },
      ],
      labels: [{ id: noteId(3), user_id: userId, name: "Work" }],
      speaker_profiles: [{ id: noteId(4), user_id: userId, display_name: "Me" }],
    },
  });
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);

  await suite.backend.fail({
    method: "POST",
    path: "/functions/v1/delete-account",
    status: 500,
    body: { error: "Deletion is paused for maintenance" },
  });
  await page.getByRole("region", { name: "Danger Zone" }).getByRole("button", { name: "Delete" }).click();
  const confirm = dialog(page, "Delete your account?");
  await confirm.getByRole("button", { name: "Delete forever" }).click();
  await page.getByRole("region", { name: "Danger Zone" }).getByText("Deletion is paused for maintenance").waitFor();
  assert.equal(await confirm.isVisible(), true, "the dialog stays open");
  await confirm.getByRole("button", { name: "Cancel" }).click();

  await page.getByRole("region", { name: "Danger Zone" }).getByRole("button", { name: "Delete" }).click();
  assert.equal(await page.getByText("Deletion is paused for maintenance").count(), 0, "opening clears the error");
  await confirm.getByRole("button", { name: "Delete forever" }).click();
  await until(() => pathname(page) === "/login", "the sign-in screen");
  await page.getByText("Welcome to Nemba").waitFor();

  for (const table of ["user_settings", "notes", "labels", "speaker_profiles", "support_tickets"]) {
    assert.deepEqual(
      (await suite.backend.table(table)).filter((r) => r.user_id === userId),
      [],
      table,
    );
  }
  assert.equal(
    (await suite.backend.table("notes")).filter((r) => r.user_id === bobId).length,
    1,
    "other users keep theirs",
  );
  await page.reload();
  await page.getByText("Welcome to Nemba").waitFor();
  assert.equal(pathname(page), "/login", "no session is left in the page");
});

// ---- the screens reached from Settings ----

test("notification switches and the silence timeout each write their column and read back", async () => {
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);
  await page.getByRole("link", { name: /^Notifications/ }).click();
  await page.getByRole("heading", { name: "Notifications" }).waitFor();

  // No row yet: the first change makes one holding only that column besides the key.
  await page.getByRole("switch", { name: "Action item reminders" }).click();
  const created = await untilRow("the row created", { notify_tasks: false });
  assert.deepEqual(
    [created.notify_calendar_events, created.notify_meeting_start, created.silence_timeout_min],
    [true, true, 10],
  );

  const timeout = page.getByRole("radiogroup", { name: "Silence timeout in minutes" });
  const steps = [
    [() => page.getByRole("switch", { name: "Calendar event reminders" }).click(), { notify_calendar_events: false }],
    [
      () => page.getByRole("switch", { name: "Prompt me when a meeting starts" }).click(),
      { notify_meeting_start: false },
    ],
    [
      () => page.getByRole("switch", { name: "Auto-stop when the meeting ends" }).click(),
      { auto_stop_on_meeting_end: false },
    ],
    [() => timeout.getByRole("radio", { name: "Off", exact: true }).click(), { silence_timeout_min: 0 }],
    [() => timeout.getByRole("radio", { name: "5 min", exact: true }).click(), { silence_timeout_min: 5 }],
    [() => page.getByRole("switch", { name: "Action item reminders" }).click(), { notify_tasks: true }],
  ];
  for (const [act, columns] of steps) {
    await act();
    await untilRow(Object.keys(columns)[0], columns);
  }

  await page.reload();
  await page.getByRole("heading", { name: "Notifications" }).waitFor();
  const checked = async (name) => page.getByRole("switch", { name }).getAttribute("aria-checked");
  assert.deepEqual(
    [
      await checked("Calendar event reminders"),
      await checked("Action item reminders"),
      await checked("Prompt me when a meeting starts"),
      await checked("Auto-stop when the meeting ends"),
    ],
    ["false", "true", "false", "false"],
  );
  assert.equal(await timeout.getByRole("radio", { name: "5 min", exact: true }).getAttribute("aria-checked"), "true");
  await page.getByRole("main").getByRole("link", { name: "Settings" }).click();
  await page.getByRole("region", { name: "Account" }).waitFor();
});

test("speaker profiles are marked as me, renamed and removed, and put back when a write fails", async () => {
  const id = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
  await suite.backend.seed({
    rows: {
      speaker_profiles: [
        { id: id(1), user_id: userId, display_name: "Me", match_count: 3 },
        { id: id(2), user_id: userId, display_name: "Grace", is_primary: true, match_count: 1 },
        { id: id(3), user_id: userId, display_name: "ana maria lopez", match_count: null },
      ],
    },
  });
  const { page } = await suite.open();
  await signIn(page);
  await openSettings(page);
  await page.getByRole("link", { name: /^Speaker Profiles/ }).click();
  await page.getByRole("heading", { name: "Speaker Profiles" }).waitFor();

  const rows = page.locator(".speakers-row");
  const shown = async () => await rows.locator(".speakers-name").allInnerTexts();
  const row = (name) => rows.filter({ has: page.locator(".speakers-name", { hasText: name }) });
  const primaries = async () =>
    (await suite.backend.table("speaker_profiles"))
      .filter((p) => p.is_primary && p.is_active)
      .map((p) => p.display_name);
  await until(async () => (await shown()).length === 3, "the profiles");
  assert.deepEqual(await shown(), ["Grace", "Me", "ana maria lopez"]);
  assert.equal(await row("ana maria lopez").locator(".speakers-badge").innerText(), "AM");
  await row("ana maria lopez").getByText("Recognised voice").waitFor();

  await row("Me").click();
  await row("Me").getByText("This is you").waitFor();
  await until(async () => (await primaries()).join() === "Me", "Me as the one primary");
  assert.equal(await page.locator(".speakers-row.primary").count(), 1);

  const rename = async (name, to) => {
    await row(name).hover();
    await row(name).getByRole("button", { name: "Rename profile" }).click();
    const box = dialog(page, "Rename profile");
    await box.locator("input").fill(to);
    await box.locator("input").press("Enter");
    await box.waitFor({ state: "detached" });
  };
  await rename("Grace", "Grace Hopper");
  await until(
    async () => (await suite.backend.table("speaker_profiles")).some((p) => p.display_name === "Grace Hopper"),
    "the new name",
  );

  await row("ana maria lopez").hover();
  await row("ana maria lopez").getByRole("button", { name: "Remove profile" }).click();
  await dialog(page, "Remove voice profile?").getByRole("button", { name: "Remove" }).click();
  await until(
    async () => (await suite.backend.table("speaker_profiles")).find((p) => p.id === id(3)).is_active === false,
    "the profile deactivated",
  );
  assert.deepEqual(await shown(), ["Grace Hopper", "Me"], "the list keeps its order until it is read again");

  // A failed write puts the list back and says so.
  await suite.backend.fail({
    method: "PATCH",
    path: "/rest/v1/speaker_profiles",
    status: 500,
    body: { message: "down" },
    times: 2,
  });
  await rename("Me", "Not me");
  await page.getByText("Couldn't rename voice profile.").waitFor();
  assert.deepEqual(await shown(), ["Grace Hopper", "Me"]);
  await row("Grace Hopper").click();
  await until(
    async () => (await page.locator(".speakers-row.primary .speakers-name").allInnerTexts()).join() === "Me",
    "the primary put back",
  );

  await page.reload();
  await until(async () => (await shown()).length === 2, "the profiles after a reload");
  assert.deepEqual(await shown(), ["Me", "Grace Hopper"]);
  assert.deepEqual(await primaries(), ["Me"]);
});
