// The theme and the user settings row, in Chromium against the local backend.
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { startSuite } from "../lib/harness.mjs";
import { pathname, signInThroughUi, until, waitForLayout } from "../lib/ui.mjs";

let suite;
let userId;
const EMAIL = "ada@example.test";
before(async () => (suite = await startSuite()));
after(async () => suite?.stop());
beforeEach(async () => {
  await suite.backend.reset();
  [{ id: userId }] = (await suite.backend.seed({ users: [{ email: EMAIL, password: "right-pass" }] })).users;
});
afterEach(async () => suite.closeBrowsers());

const isDark = (page) => page.evaluate(() => document.documentElement.classList.contains("dark"));
// The scheme is applied by an effect after the change: wait for it rather than race it.
const expectDark = (page, dark) => until(async () => (await isDark(page)) === dark, dark ? "the dark scheme" : "the light scheme");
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
      await new Promise((r) => (function wait() { window.__NEMBA_E2E__ ? r() : setTimeout(wait, 20); })());
      const result = await window.__NEMBA_E2E__[n](a);
      return result && typeof result === "object" && "error" in result ? { error: result.error ? result.error.message : null } : result ?? null;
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
  const row = await until(async () => ((await settingsRow()).theme_mode === "light" ? settingsRow() : null), "the light theme written");
  assert.equal(row.chat_model, "kept", "other columns stay as they are");

  await page.reload();
  await waitForLayout(page, EMAIL);
  await new Promise((r) => setTimeout(r, 300));
  await expectDark(page, false);
  assert.equal(await page.getByRole("group", { name: "Theme" }).getByRole("button", { name: "Light" }).getAttribute("aria-pressed"), "true");

  // With the backend unreadable the stored choice alone carries the theme.
  await chooseTheme(page, "Dark");
  await until(async () => (await settingsRow()).theme_mode === "dark", "the dark theme written");
  await suite.backend.fail({ method: "GET", path: "/rest/v1/user_settings", status: 500, body: { message: "down" }, times: 20 });
  await page.reload();
  await waitForLayout(page, EMAIL);
  await expectDark(page, true);
});

test("saving a setting writes the row and reads back; a unique clash retries as an update", async () => {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  assert.deepEqual(await hook(page, "saveUserSettings", { chatModel: "m1" }), { error: "Not authenticated" });
  assert.equal((await hook(page, "getUserSettings")).chatModel, "auto", "signed out: defaults");
  assert.deepEqual((await suite.backend.requests()).filter((r) => r.path.startsWith("/rest/")), [], "signed out: nothing written");

  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  assert.equal((await hook(page, "getUserSettings")).audioStorageMode, "cloud_and_local", "no row yet: defaults");

  assert.deepEqual(await hook(page, "saveUserSettings", { chatModel: "m1", autoTranscribe: false, defaultTaskProvider: null }), { error: null });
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
    body: { code: "23505", details: null, hint: null, message: 'duplicate key value violates unique constraint "user_settings_pkey"' },
  });
  assert.deepEqual(await hook(page, "saveUserSettings", { vocabulary: "Nemba, PGlite" }), { error: null });
  row = await settingsRow();
  assert.equal(row.vocabulary, "Nemba, PGlite");
  assert.equal(row.chat_model, "m1");
  const writes = (await suite.backend.requests()).filter((r) => r.path === "/rest/v1/user_settings" && r.method !== "GET").slice(-2);
  assert.deepEqual(writes.map((r) => [r.method, r.status]), [["POST", 409], ["PATCH", 204]]);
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
  assert.deepEqual(lines.filter((l) => l.startsWith("pageerror")), []);
});
