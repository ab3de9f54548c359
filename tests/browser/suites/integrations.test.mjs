// The task-apps screen in Chromium against the local backend, with the fake
// bridge standing in for the shell: the system browser (opener) and the
// "nemba" URLs that bring a provider's code back.
import assert from "node:assert/strict";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { openSignedIn, until } from "../lib/ui.mjs";

let userId;
const EMAIL = "grace@example.test";
const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, (user) => (userId = user.id));

const openTaskApps = () =>
  openSignedIn(suite, { email: EMAIL, password: "right-pass", path: "/reminders", title: "Task Management" });

const row = (page, app) => page.locator(`[data-app="${app}"]`);
const defaultRow = (page, app) => page.locator(`[data-default-app="${app}"]`);
const statusOf = async (page, app) => (await row(page, app).locator(".integrations-muted").innerText()).trim();
const connections = () => suite.backend.table("task_management_connections");
const settingsRow = async () => (await suite.backend.table("user_settings")).find((r) => r.user_id === userId);
const authCalls = async () =>
  (await suite.backend.requests()).filter((r) => r.path === "/functions/v1/task-management-auth");
const callback = (page, url) => shell.deliver(page, "deep-link://new-url", [url]);

/** The icon files the screen shows, once every icon has loaded, with the widths they were drawn at. */
async function loadedIcons(page, count) {
  const icons = page.locator(".integrations-icon img");
  await until(
    async () => (await icons.count()) === count && (await icons.evaluateAll((all) => all.every((img) => img.complete))),
    `${count} icons loaded`,
  );
  return icons.evaluateAll((all) => all.map((img) => [new URL(img.src).pathname.split("/").pop(), img.naturalWidth]));
}

test("a cloud app connects only through the callback of the sign-in started in this page", async () => {
  const { page, console: lines } = await openTaskApps();
  // The fake shell does not answer "reminders_available": the desktop's task list is not there.
  assert.equal(await statusOf(page, "apple_reminders"), "Available only in the desktop program");
  assert.equal(await row(page, "apple_reminders").locator(".integrations-tag").innerText(), "Desktop only");
  assert.equal(await row(page, "apple_reminders").isDisabled(), true);
  assert.equal(await statusOf(page, "todoist"), "Push tasks to this app");
  assert.equal(await statusOf(page, "linear"), "Create issues in Linear from your actions");

  // A code nobody here asked for is not used.
  await until(() => callback(page, "nemba://auth/todoist?code=unasked"), "the page to listen for incoming URLs");
  await row(page, "todoist").click();
  const opened = await until(
    async () => (await shell.calls(page)).find((c) => c.command === "plugin:opener|open_url"),
    "the sign-in page",
  );
  const signIn = new URL(opened.payload.url);
  const state = signIn.searchParams.get("state");
  assert.match(state, /^[0-9a-z]+\.desktop\.todoist$/);
  assert.equal(signIn.pathname, "/oauth/authorize");
  assert.equal(await row(page, "todoist").isDisabled(), true, "the row waits for its callback");

  // While it waits: another provider's code, and a code with another state, are refused.
  await callback(page, `nemba://auth/linear?code=L1&state=${state.replace("todoist", "linear")}`);
  await callback(page, "nemba://auth/todoist?code=forged&state=abc123.desktop.todoist");
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(await authCalls(), [], "no refused code reaches the backend");
  assert.equal(lines.filter((l) => l.includes("[task-apps] ignored")).length, 3);

  await callback(page, `nemba://auth/todoist?code=good&state=${encodeURIComponent(state)}`);
  await until(async () => (await statusOf(page, "todoist")) === "Connected", "Todoist connected");
  assert.deepEqual(
    (await connections()).map((c) => [c.user_id, c.provider]),
    [[userId, "todoist"]],
  );
  // The first connection while no default is set becomes the default and is saved.
  await until(async () => (await settingsRow())?.default_task_provider === "todoist", "the default saved");
  assert.equal(await defaultRow(page, "todoist").getAttribute("aria-pressed"), "true");

  // The sign-in is spent: the same URL once more is ignored.
  await callback(page, `nemba://auth/todoist?code=good&state=${encodeURIComponent(state)}`);
  await new Promise((r) => setTimeout(r, 400));
  assert.equal((await authCalls()).length, 1);
  assert.deepEqual(
    lines.filter((l) => l.startsWith("pageerror")),
    [],
  );
});

test("every task app and integration shows its icon from the backend's public icons bucket", async () => {
  const { page } = await openTaskApps();
  const files = [
    "apple-reminders-icon.png",
    "google-tasks-icon.png",
    "todoist-icon.jpg",
    "tick-tick-icon.png",
    "linear-icon.png",
  ];
  const drawn = (icons) => icons.filter(([, width]) => width > 0).map(([file]) => file);
  assert.deepEqual(drawn(await loadedIcons(page, files.length)), files);
  await page.goto(`${suite.appUrl}/integrations`);
  await page.getByText("Push action items, summaries, and notes to your favorite tools.").waitFor();
  assert.deepEqual(drawn(await loadedIcons(page, 2)), ["slack-icon.png", "notion-icon.png"]);
  assert.equal(await page.locator(".integrations-icon-initial").count(), 0);
});

test("the desktop's task list connects with a test task, says where to look when it cannot, and disconnects", async () => {
  const { page, alerts } = await openSignedIn(suite, {
    email: EMAIL,
    password: "right-pass",
    path: "/reminders",
    title: "Task Management",
    answers: {
      reminders_available: { value: true },
      add_task_to_reminders: { error: "Task list error: the desktop's task store has no default task list" },
    },
  });
  await until(async () => !(await row(page, "apple_reminders").isDisabled()), "the task list offered");
  assert.equal(await row(page, "apple_reminders").locator(".integrations-name").innerText(), "Tasks");
  await row(page, "apple_reminders").click();
  await until(() => alerts.length === 1, "the failure alert");
  assert.deepEqual(alerts, [
    "Couldn't connect to Tasks. Check that Evolution Data Server is running and has a default task list (Evolution shows it under Tasks), then try again.",
  ]);
  assert.equal(await statusOf(page, "apple_reminders"), "Push tasks to this app");

  await shell.answer(page, "add_task_to_reminders", { value: true });
  await row(page, "apple_reminders").click();
  await until(
    async () => (await statusOf(page, "apple_reminders")) === "Connected on this computer",
    "the task list connected",
  );
  const added = (await shell.calls(page))
    .filter((c) => c.command === "add_task_to_reminders")
    .map((c) => c.payload.reminder.title);
  assert.deepEqual(added, ["Nemba connected", "Nemba connected"]);

  await row(page, "apple_reminders").click();
  const confirm = page.getByRole("dialog", { name: "Disconnect" });
  await confirm.getByText("Disconnect Tasks? Nemba will stop adding actions here.").waitFor();
  await confirm.getByRole("button", { name: "Disconnect" }).click();
  await until(
    async () => (await statusOf(page, "apple_reminders")) === "Push tasks to this app",
    "the task list disconnected",
  );
  assert.equal(alerts.length, 1, "no script dialog and no further alert");
});

test("Settings leads to the integrations, whose announced ones answer in the program's own alert", async () => {
  const { page, alerts } = await openSignedIn(suite, {
    email: EMAIL,
    password: "right-pass",
    path: "/settings",
    title: "Connections",
  });
  await page.getByRole("link", { name: /^Integrations/ }).click();
  await until(() => new URL(page.url()).pathname === "/integrations", "the Integrations screen");
  await page.getByRole("button", { name: /^Slack/ }).click();
  await until(() => alerts.length === 1, "the alert");
  assert.deepEqual(alerts, ["Slack integration is coming soon."]);
  await until(async () => (await page.getByRole("alertdialog").count()) === 0, "the alert answered");
  await page.getByRole("button", { name: /^Notion/ }).click();
  await until(() => alerts.length === 2, "the second alert");
  assert.equal(alerts[1], "Notion integration is coming soon.");
});

test("the default app: chosen, restored when its save fails, and handed on when it is disconnected", async () => {
  await suite.backend.seed({
    rows: {
      task_management_connections: [
        { user_id: userId, provider: "google_tasks", provider_email: "g@example.test" },
        { user_id: userId, provider: "linear" },
      ],
      user_settings: [{ user_id: userId, default_task_provider: "google_tasks" }],
    },
  });
  const { page, alerts } = await openTaskApps();
  await until(
    async () =>
      (await defaultRow(page, "google_tasks")
        .getAttribute("aria-pressed")
        .catch(() => null)) === "true",
    "the stored default",
  );
  assert.equal(await statusOf(page, "linear"), "Connected");

  // A failed save shows the previous choice again.
  await suite.backend.fail({ method: "POST", path: "/rest/v1/user_settings", status: 500, body: { message: "down" } });
  await defaultRow(page, "linear").click();
  await until(() => alerts.includes("Failed to update your default task app."), "the failure alert");
  await until(
    async () => (await defaultRow(page, "google_tasks").getAttribute("aria-pressed")) === "true",
    "the previous default again",
  );
  assert.equal(await defaultRow(page, "linear").getAttribute("aria-pressed"), "false");
  assert.equal((await settingsRow()).default_task_provider, "google_tasks");

  // The Linear team: listed by the backend, chosen, shown in the status line.
  await suite.backend.script({
    function: "task-management-auth",
    teams: [
      { id: "t-eng", key: "ENG", name: "Engineering" },
      { id: "t-ops", key: "OPS", name: "Operations" },
    ],
  });
  await page.getByRole("button", { name: /Target team/ }).click();
  const chooser = page.getByRole("dialog", { name: "Choose team" });
  await chooser.getByRole("button", { name: /Engineering/ }).click();
  await until(
    async () => (await statusOf(page, "linear")) === "Connected · Engineering",
    "the team in the status line",
  );
  await until(
    async () => (await connections()).find((c) => c.provider === "linear").target_team_name === "Engineering",
    "the team stored",
  );

  // Disconnecting the default hands it to the next connected app in table order.
  await row(page, "google_tasks").click();
  const confirm = page.getByRole("dialog", { name: "Disconnect" });
  await confirm.getByText("Disconnect Google Tasks? Nemba will stop adding actions to Google Tasks.").waitFor();
  await confirm.getByRole("button", { name: "Disconnect" }).click();
  await until(
    async () => (await statusOf(page, "google_tasks")) === "Push tasks to this app",
    "Google Tasks disconnected",
  );
  await until(async () => (await settingsRow()).default_task_provider === "linear", "Linear the new default");
  assert.deepEqual(
    (await connections()).map((c) => c.provider),
    ["linear"],
  );

  // The last one: the default becomes none.
  await row(page, "linear").click();
  await confirm.getByText("Disconnect Linear? Nemba will stop creating issues there.").waitFor();
  await confirm.getByRole("button", { name: "Disconnect" }).click();
  await until(async () => (await settingsRow()).default_task_provider === null, "no default");
  assert.equal(await page.getByText("Default app", { exact: true }).count(), 0);
  assert.deepEqual(await connections(), []);
});

test("a refresh whose settings read fails keeps the stored default app and writes nothing", async () => {
  await suite.backend.seed({
    rows: {
      task_management_connections: [
        { user_id: userId, provider: "google_tasks", provider_email: "g@example.test" },
        { user_id: userId, provider: "linear" },
      ],
      user_settings: [{ user_id: userId, default_task_provider: "linear" }],
    },
  });
  const { page, alerts } = await openTaskApps();
  await until(
    async () =>
      (await defaultRow(page, "linear")
        .getAttribute("aria-pressed")
        .catch(() => null)) === "true",
    "the stored default",
  );

  // The window regains focus while the settings row cannot be read.
  await suite.backend.fail({
    method: "GET",
    path: "/rest/v1/user_settings",
    status: 400,
    body: { code: "PGRST301", message: "JWT expired" },
    times: 3,
  });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await until(
    async () =>
      (await suite.backend.requests()).some(
        (r) => r.method === "GET" && r.path === "/rest/v1/user_settings" && r.status === 400,
      ),
    "the failed read",
  );
  await new Promise((r) => setTimeout(r, 500));
  assert.equal((await settingsRow()).default_task_provider, "linear", "the stored choice is not replaced");
  assert.equal(await defaultRow(page, "linear").getAttribute("aria-pressed"), "true");
  assert.equal(await defaultRow(page, "google_tasks").getAttribute("aria-pressed"), "false");
  assert.deepEqual(alerts, []);
});

test("two quick default-app choices are stored in the order they were made", async () => {
  await suite.backend.seed({
    rows: {
      task_management_connections: [
        { user_id: userId, provider: "google_tasks", provider_email: "g@example.test" },
        { user_id: userId, provider: "todoist" },
        { user_id: userId, provider: "linear" },
      ],
      user_settings: [{ user_id: userId, default_task_provider: "google_tasks" }],
    },
  });
  const { page, alerts } = await openTaskApps();
  await until(
    async () =>
      (await defaultRow(page, "google_tasks")
        .getAttribute("aria-pressed")
        .catch(() => null)) === "true",
    "the stored default",
  );

  // The first choice's write is slow on the way; the second is chosen meanwhile.
  let held = 0;
  await page.route(`${suite.backend.url}/rest/v1/user_settings*`, async (route) => {
    if (route.request().method() === "POST" && held++ === 0) await new Promise((r) => setTimeout(r, 800));
    await route.continue();
  });
  await defaultRow(page, "todoist").click();
  await defaultRow(page, "linear").click();
  await until(
    async () =>
      (await suite.backend.requests()).filter((r) => r.method === "POST" && r.path === "/rest/v1/user_settings")
        .length === 2,
    "both writes",
  );
  assert.equal((await settingsRow()).default_task_provider, "linear", "the last choice is the one stored");
  assert.equal(await defaultRow(page, "linear").getAttribute("aria-pressed"), "true");
  assert.deepEqual(alerts, []);
});
