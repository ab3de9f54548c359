// The main screens under axe-core in the light and the dark theme, with no
// serious or critical violation; and the keyboard paths a mouse would take:
// a feed row's menu, a dialog's focus, a row opened with Space.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { axeViolations, describeFailing } from "../lib/axe.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { pathname, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

const EMAIL = "keys@example.test";
const PASSWORD = "keys-pass";
let me;
const suite = oneUserSuite({ email: EMAIL, password: PASSWORD }, (user) => (me = user));

const NOTE = randomUUID();
const NATIVE = { "plugin:window|get_all_windows": { value: ["main"] } };

/** A feed with a ready note (labels, tasks of each urgency, a summary), one processing and one failed. */
async function seedWorld() {
  const label = { id: randomUUID(), user_id: me.id, name: "Client", color: "Green", position: 0 };
  const note = (title, fields = {}) => ({ id: randomUUID(), user_id: me.id, title, status: "ready", ...fields });
  const task = (description, fields) => ({ id: randomUUID(), user_id: me.id, note_id: NOTE, description, ...fields });
  await suite.backend.seed({
    rows: {
      user_settings: [{ user_id: me.id, display_name: "Kim Keys", username: "kim" }],
      labels: [label],
      notes: [
        note("Budget review", { id: NOTE, transcript: "We reviewed the budget." }),
        note("Design sync", { status: "processing" }),
        note("Hiring loop", { status: "failed" }),
      ],
      note_labels: [{ note_id: NOTE, label_id: label.id, user_id: me.id }],
      note_summaries: [{ note_id: NOTE, user_id: me.id, title: "Budget recap", content: "## Decisions\n- **Ship**" }],
      tasks: [
        task("Fix outage", { urgency: "critical" }),
        task("Book travel", { urgency: "high" }),
        task("Write minutes", { urgency: "medium" }),
        task("Order lunch", { urgency: "low" }),
        task("Filed report", { status: "completed", completed_at: "2026-01-01T10:00:00Z" }),
      ],
    },
  });
}

async function signedIn(colorScheme = "light") {
  await seedWorld();
  const browser = await suite.open({ answers: NATIVE });
  await browser.page.emulateMedia({ colorScheme });
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(browser.page, EMAIL);
  await feedRow(browser.page, "Budget review").waitFor({ timeout: TIMEOUT });
  return browser;
}

const feedRow = (page, title) =>
  page.locator(".feed-note", { has: page.locator(".feed-note-name", { hasText: new RegExp(`^${title}$`) }) });
const visit = async (page, path, ready) => {
  await page.goto(`${suite.appUrl}${path}`);
  await page.locator(ready).first().waitFor({ timeout: TIMEOUT });
};
/** Waits until the element's animations and transitions have ended: colours are read once it stands still. */
const settled = (locator) => locator.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el ? (el.getAttribute("aria-label") ?? el.textContent.trim()) : null;
  });
/** Presses Tab until the focused element answers `wanted` (its name), at most `limit` times. */
async function tabTo(page, wanted, limit = 40) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press("Tab");
    if ((await focused(page)) === wanted) return;
  }
  assert.fail(`Tab never reached "${wanted}"`);
}

// Each screen: how to get there from the signed-in feed (or, for sign-in, from a fresh browser).
const SCREENS = [
  ["feed with notes", (page) => visit(page, "/", ".feed-note")],
  [
    "feed while selecting",
    async (page) => {
      await visit(page, "/", ".feed-note");
      await page.getByRole("button", { name: "Select notes" }).click();
      await page.getByRole("checkbox", { name: "Select Budget review" }).press(" ");
      await page.getByText("1 selected").waitFor({ timeout: TIMEOUT });
      await settled(page.locator(".feed-selection-bar"));
    },
  ],
  ["note page", (page) => visit(page, `/notes/${NOTE}`, ".note-title")],
  ["chat", (page) => visit(page, "/chat", ".chat-screen:not(.loading)")],
  ["tasks", (page) => visit(page, "/actions", ".actions-screen:not(.loading) .task-row")],
  ["settings", (page) => visit(page, "/settings", ".settings-screen:not(.settings-loading)")],
  [
    "labels dialog",
    async (page) => {
      await visit(page, "/", ".feed-note");
      await feedRow(page, "Budget review").hover();
      await feedRow(page, "Budget review").getByRole("button", { name: "Note actions" }).click();
      await page.getByRole("menuitem", { name: "Edit labels" }).click();
      await page.getByRole("dialog").waitFor({ timeout: TIMEOUT });
    },
  ],
  [
    "share dialog",
    async (page) => {
      await visit(page, `/notes/${NOTE}`, ".note-title");
      await page.getByRole("button", { name: "Note menu" }).click();
      await page.getByRole("menuitem", { name: "Share with Team" }).click();
      await page
        .getByRole("dialog", { name: "Share notes" })
        .getByRole("list", { name: "People with access" })
        .waitFor({ timeout: TIMEOUT });
    },
  ],
  [
    "recording sheet",
    async (page) => {
      await visit(page, "/", ".feed-note");
      await page.getByRole("button", { name: "Quick note" }).click();
      await page.locator(".rec-overlay.shown").waitFor({ timeout: TIMEOUT });
      await page.getByRole("button", { name: "Pause" }).waitFor({ timeout: TIMEOUT });
      await settled(page.locator(".rec-sheet"));
    },
  ],
];

for (const colorScheme of ["light", "dark"]) {
  test(`no serious or critical violation on the main screens in the ${colorScheme} theme`, async () => {
    const failures = [];
    const guest = await suite.open({ shell: false });
    await guest.page.emulateMedia({ colorScheme });
    await visit(guest.page, "/", ".login-screen button");
    failures.push(...describeFailing("sign-in", await axeViolations(guest.page)));
    await guest.page.getByRole("button", { name: "Continue with Email" }).click();
    await guest.page.getByPlaceholder("Email address").waitFor();
    failures.push(...describeFailing("sign-in with email", await axeViolations(guest.page)));

    const { page } = await signedIn(colorScheme);
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains("dark")),
      colorScheme === "dark",
    );
    for (const [screen, go] of SCREENS) {
      await go(page);
      failures.push(...describeFailing(screen, await axeViolations(page)));
    }
    assert.equal(failures.length, 0, `axe found:\n${failures.join("\n")}`);
  });
}

test("Tab reaches a row's Note actions, Enter opens the menu, arrows move in it, Escape gives focus back", async () => {
  const { page } = await signedIn();
  await page.getByPlaceholder("Search notes").focus();
  await tabTo(page, "Note actions");
  const button = await page.locator(".feed-row-menu-button:focus").elementHandle();
  assert.equal(await button.evaluate((el) => getComputedStyle(el.parentElement).opacity), "1", "shown while focused");

  await page.keyboard.press("Enter");
  const menu = page.getByRole("menu");
  await menu.waitFor({ timeout: TIMEOUT });
  assert.equal(await focused(page), "Edit labels", "the first entry takes focus");
  await page.keyboard.press("ArrowDown");
  assert.equal(await focused(page), "Share");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  assert.equal(await focused(page), "Delete", "up from the first wraps to the last");
  await page.keyboard.press("Escape");
  await until(async () => (await menu.count()) === 0, "the menu to close");
  assert.ok(await button.evaluate((el) => el === document.activeElement), "focus back on the menu's button");

  // Space opens it too, and an entry chosen by keyboard acts.
  await page.keyboard.press(" ");
  await menu.waitFor({ timeout: TIMEOUT });
  await page.keyboard.press("Enter");
  await page.getByRole("dialog").waitFor({ timeout: TIMEOUT });
});

test("a dialog takes focus, keeps Tab inside, closes on Escape and gives focus back to its opener", async () => {
  const { page } = await signedIn();
  const row = feedRow(page, "Budget review");
  await row.hover();
  const button = row.getByRole("button", { name: "Note actions" });
  await button.focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog");
  await dialog.waitFor({ timeout: TIMEOUT });
  assert.equal(await dialog.getAttribute("aria-modal"), "true");
  const inside = () => dialog.evaluate((el) => el.contains(document.activeElement));
  assert.ok(await inside(), "focus moved into the dialog");
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press("Tab");
    assert.ok(await inside(), `Tab ${i + 1} stays inside`);
  }
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press("Shift+Tab");
    assert.ok(await inside(), `Shift+Tab ${i + 1} stays inside`);
  }
  await page.keyboard.press("Escape");
  await until(async () => (await dialog.count()) === 0, "the dialog to close");
  assert.ok(await button.evaluate((el) => el === document.activeElement), "focus back on the row's menu button");
});

test("the recording sheet takes focus and keeps it until it closes", async () => {
  const { page } = await signedIn();
  const quick = page.getByRole("button", { name: "Quick note" });
  await quick.focus();
  await page.keyboard.press("Enter");
  const sheet = page.getByRole("dialog", { name: "Recording" });
  await sheet.waitFor({ timeout: TIMEOUT });
  assert.equal(await sheet.getAttribute("aria-modal"), "true");
  await page.getByRole("button", { name: "Pause" }).waitFor({ timeout: TIMEOUT });
  const inside = () => sheet.evaluate((el) => el.contains(document.activeElement));
  await until(inside, "focus inside the sheet");
  for (let i = 0; i < 10; i++) {
    await page.keyboard.press("Tab");
    assert.ok(await inside(), `Tab ${i + 1} stays inside`);
  }
  await page.keyboard.press("Escape");
  await until(async () => (await page.locator(".rec-overlay").count()) === 0, "the sheet to close");
  const recording = page.getByRole("button", { name: "Recording", exact: true });
  assert.ok(await recording.evaluate((el) => el === document.activeElement), "focus back on the top bar's button");
});

test("Space and Enter open a focused note row", async () => {
  const { page } = await signedIn();
  for (const key of [" ", "Enter"]) {
    await visit(page, "/", ".feed-note");
    await feedRow(page, "Budget review").locator(".feed-note-main").focus();
    await page.keyboard.press(key);
    await until(async () => pathname(page) === `/notes/${NOTE}`, `the note opened by ${JSON.stringify(key)}`);
  }
});
