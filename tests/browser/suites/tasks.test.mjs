// Action items in Chromium against the local backend with the fake shell
// bridge: the note page's task list and the Actions screen in their order,
// complete / reopen / dismiss written to the backend and changes pushed back
// live, paging, and the detail sheet's "Add to …" through the Reminders
// bridge and through a connected cloud app.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { pathname, seeText, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let me;
const EMAIL = "tasks@example.test";
const PASSWORD = "tasks-pass";

const suite = oneUserSuite({ email: EMAIL, password: PASSWORD, session: true }, (user) => (me = user));

const seedRows = (rows) => suite.backend.seed({ rows });
const rest = (method, path, body) =>
  suite.backend.call(method, `/rest/v1/${path}`, { token: me.session.access_token, body });
const taskRow = async (id) => (await suite.backend.table("tasks")).find((t) => t.id === id);

async function seedNote(title) {
  const id = randomUUID();
  await seedRows({ notes: [{ id, user_id: me.id, title, status: "ready" }] });
  return id;
}
const task = (noteId, description, fields = {}) => ({
  id: randomUUID(),
  user_id: me.id,
  note_id: noteId,
  description,
  ...fields,
});

/** Tasks in input order that the list must show in another order (dismissed one left out). */
function orderFixture(noteId) {
  const rows = [
    task(noteId, "Book travel", { urgency: "high" }),
    task(noteId, "Fix outage", { urgency: "critical" }),
    task(noteId, "Plan offsite", { urgency: "medium", time_to_trigger: "2030-05-02T10:00:00Z" }),
    task(noteId, "Write minutes", { urgency: "medium" }),
    task(noteId, "Order lunch", { urgency: "medium", time_to_trigger: "2030-05-01T10:00:00Z" }),
    task(noteId, "Filed report", { status: "completed", completed_at: "2026-01-01T10:00:00Z" }),
    task(noteId, "Sent invoice", { status: "completed", completed_at: "2026-02-01T10:00:00Z" }),
    task(noteId, "Old idea", { urgency: "critical", status: "dismissed" }),
  ];
  return { rows, byName: Object.fromEntries(rows.map((r) => [r.description, r])) };
}

async function signIn(answers = {}, { remindersConnected = false } = {}) {
  const browser = await suite.open({ answers });
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(browser.page, EMAIL);
  if (remindersConnected)
    await browser.page.evaluate(() => localStorage.setItem("nemba.reminders.appleConnected.v1", "1"));
  return browser;
}

async function openActionTab(page, noteId) {
  await page.goto(`${suite.appUrl}/notes/${noteId}`);
  await page.getByRole("tab", { name: /^Action/ }).click();
  await page.locator(".task-list").waitFor({ timeout: TIMEOUT });
}

async function openActions(page) {
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Actions" }).click();
  await page.locator(".actions-head h1", { hasText: "Actions" }).waitFor({ timeout: TIMEOUT });
}

/** The list as shown: headings and descriptions in order. */
const listed = (page) =>
  page
    .locator(".task-group, .task-row .task-description-plain")
    .evaluateAll((nodes) => nodes.map((n) => n.textContent.trim()));
async function expectListed(page, expected, what) {
  await until(async () => JSON.stringify(await listed(page)) === JSON.stringify(expected), what).catch(
    async (error) => {
      assert.deepEqual(await listed(page), expected, error.message);
    },
  );
}
const rowOf = (page, description) =>
  page.locator(".task-row", {
    has: page.locator(".task-description-plain", { hasText: new RegExp(`^${description}$`) }),
  });

test("the note page lists its tasks in order; complete, reopen and dismiss are written and changes come back live", async () => {
  const noteId = await seedNote("Planning");
  const { rows, byName } = orderFixture(noteId);
  await seedRows({ tasks: rows });
  const { page } = await signIn();
  await openActionTab(page, noteId);
  await expectListed(
    page,
    [
      "To Do (5)",
      "Fix outage",
      "Book travel",
      "Order lunch",
      "Plan offsite",
      "Write minutes",
      "Completed",
      "Sent invoice",
      "Filed report",
    ],
    "the list in its order",
  );

  await rowOf(page, "Book travel").getByRole("button", { name: "Mark as completed" }).click();
  await until(async () => (await taskRow(byName["Book travel"].id)).status === "completed", "the completion written");
  assert.ok((await taskRow(byName["Book travel"].id)).completed_at, "completed_at written");
  await expectListed(
    page,
    [
      "To Do (4)",
      "Fix outage",
      "Order lunch",
      "Plan offsite",
      "Write minutes",
      "Completed",
      "Book travel",
      "Sent invoice",
      "Filed report",
    ],
    "the completed task moved",
  );

  await rowOf(page, "Book travel").getByRole("button", { name: "Mark as pending" }).click();
  await until(async () => {
    const row = await taskRow(byName["Book travel"].id);
    return row.status === "pending" && row.completed_at === null;
  }, "the reopening written");

  await rowOf(page, "Write minutes").hover();
  await rowOf(page, "Write minutes").getByRole("button", { name: "Dismiss" }).click();
  await until(async () => (await taskRow(byName["Write minutes"].id)).status === "dismissed", "the dismissal written");
  assert.equal(await rowOf(page, "Write minutes").count(), 0);

  // A change made elsewhere arrives through the note's task feed.
  assert.equal(
    (
      await rest("PATCH", `tasks?id=eq.${byName["Plan offsite"].id}`, {
        status: "completed",
        completed_at: "2026-03-01T10:00:00Z",
      })
    ).status,
    204,
  );
  await expectListed(
    page,
    [
      "To Do (3)",
      "Fix outage",
      "Book travel",
      "Order lunch",
      "Completed",
      "Plan offsite",
      "Sent invoice",
      "Filed report",
    ],
    "the pushed completion",
  );

  // The sheet shows the task's fields and completes it.
  await rowOf(page, "Fix outage").click();
  const sheet = page.getByRole("dialog", { name: "Task" });
  await sheet.getByText("Critical", { exact: true }).waitFor();
  await sheet.getByText("Pending", { exact: true }).waitFor();
  await sheet.getByText("No date", { exact: true }).waitFor();
  await sheet.getByRole("button", { name: "Mark as Complete" }).click();
  await until(
    async () => (await taskRow(byName["Fix outage"].id)).status === "completed",
    "the sheet's completion written",
  );
  assert.equal(await sheet.count(), 0, "the sheet closed");
});

test("the Actions screen lists every note's tasks with their note and follows the tasks-updates feed", async () => {
  const standup = await seedNote("Standup");
  const retro = await seedNote("Retro");
  const old = await seedNote("Old planning");
  const first = task(standup, "Ship the build", { urgency: "high" });
  const second = task(retro, "Update the board", { urgency: "low", context: "Columns are stale" });
  const done = task(old, "Archive old tickets", { status: "completed", completed_at: "2026-01-01T10:00:00Z" });
  await seedRows({ tasks: [second, first, done, task(standup, "Never shown", { status: "dismissed" })] });
  const { page } = await signIn();
  await openActions(page);
  await seeText(page, "2 pending");
  await expectListed(
    page,
    ["To Do (2)", "Ship the build", "Update the board", "Completed", "Archive old tickets"],
    "the first page in order",
  );
  await rowOf(page, "Ship the build").getByText("Standup").waitFor();
  await rowOf(page, "Update the board").getByText("Columns are stale").waitFor();

  // Inserted, changed, dismissed and deleted on the backend: all shown live.
  const added = task(standup, "Call the vendor", { urgency: "critical" });
  await seedRows({ tasks: [task(standup, "Dismissed at birth", { status: "dismissed" }), added] });
  await expectListed(
    page,
    ["To Do (3)", "Call the vendor", "Ship the build", "Update the board", "Completed", "Archive old tickets"],
    "the inserted task",
  );
  await rowOf(page, "Call the vendor").getByText("Standup").waitFor();
  await rest("PATCH", `tasks?id=eq.${second.id}`, { description: "Update the roadmap board" });
  await rest("PATCH", `tasks?id=eq.${first.id}`, { status: "dismissed" });
  // Tasks go with their note.
  assert.equal((await rest("DELETE", `notes?id=eq.${old}`)).status, 204);
  await expectListed(page, ["To Do (2)", "Call the vendor", "Update the roadmap board"], "the pushed changes");
  await seeText(page, "2 pending");

  for (const name of ["Call the vendor", "Update the roadmap board"])
    await rowOf(page, name).getByRole("button", { name: "Mark as completed" }).click();
  await seeText(page, "All caught up!");
  await seeText(page, "0 pending");
  await until(
    async () => (await taskRow(added.id)).status === "completed" && (await taskRow(second.id)).status === "completed",
    "both completions written",
  );

  await rowOf(page, "Call the vendor").hover();
  await rowOf(page, "Call the vendor").getByRole("button", { name: "Dismiss" }).click();
  await until(async () => (await taskRow(added.id)).status === "dismissed", "the dismissal written");
  await expectListed(page, ["Completed", "Update the roadmap board"], "the dismissed task gone");
});

test("the Actions screen loads 30 tasks at a time and stops after a short page", async () => {
  const noteId = await seedNote("Big meeting");
  await seedRows({
    tasks: Array.from({ length: 35 }, (_, i) =>
      task(noteId, `Task ${String(i + 1).padStart(2, "0")}`, {
        time_to_trigger: new Date(Date.UTC(2030, 0, 1 + i)).toISOString(),
      }),
    ),
  });
  const { page } = await signIn();
  await openActions(page);
  const count = () => page.locator(".task-row").count();
  await until(async () => (await count()) === 30, "the first page");
  await page.locator(".actions-marker").scrollIntoViewIfNeeded();
  await until(async () => (await count()) === 35, "the second page");
  await page.locator(".actions-marker").scrollIntoViewIfNeeded();
  await new Promise((r) => setTimeout(r, 500));
  const offsets = (await suite.backend.requests())
    .filter(
      (r) => r.method === "GET" && r.path === "/rest/v1/tasks" && new URLSearchParams(r.query).get("limit") === "30",
    )
    .map((r) => new URLSearchParams(r.query).get("offset") ?? "0");
  assert.deepEqual(offsets, ["0", "30"]);
  await seeText(page, "35 pending");
});

test("Add to Tasks sends the task's fields through the bridge, reports a failure and completes the task on success", async () => {
  const noteId = await seedNote("Vendor call");
  const due = "2030-03-14T09:30:00+00:00";
  const item = task(noteId, 'Send the "final" quote', {
    urgency: "high",
    context: "They asked twice",
    time_to_trigger: due,
  });
  await seedRows({ tasks: [item], user_settings: [{ user_id: me.id, default_task_provider: "apple_reminders" }] });
  const { page } = await signIn(
    { reminders_available: { value: true }, add_task_to_reminders: { error: "Task list error: not allowed" } },
    { remindersConnected: true },
  );
  await openActionTab(page, noteId);
  await rowOf(page, 'Send the "final" quote').click();
  const sheet = page.getByRole("dialog", { name: "Task" });
  await sheet.getByText("They asked twice").waitFor();

  await sheet.getByRole("button", { name: "Add to Tasks" }).click();
  await seeText(page, "Couldn't add to Tasks");
  await sheet
    .getByText(
      "Couldn't add to Tasks. Check that Evolution Data Server is running and has a default task list (Evolution shows it under Tasks).",
    )
    .waitFor();
  assert.equal((await taskRow(item.id)).status, "pending", "a failed send leaves the task as it was");

  await shell.answer(page, "add_task_to_reminders", { value: true });
  await sheet.getByRole("button", { name: "Add to Tasks" }).click();
  await seeText(page, "Added to Tasks");
  await until(async () => (await taskRow(item.id)).status === "completed", "the sent task completed");
  assert.equal(await sheet.count(), 0, "the sheet closed");

  const sends = (await shell.calls(page)).filter((c) => c.command === "add_task_to_reminders");
  assert.equal(sends.length, 2);
  // The bridge reads the due text as the local wall clock: the moment arrives as local time without an offset.
  const local = await page.evaluate((iso) => {
    const d = new Date(iso);
    const p = (n) => String(n).padStart(2, "0");
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
  }, due);
  assert.deepEqual(sends[1].payload, {
    reminder: { title: 'Send the "final" quote', notes: "They asked twice", dueIso: local, priority: 1 },
  });
  assert.match(sends[1].payload.reminder.dueIso, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$/);
});

test("Add to a connected cloud app pushes through the backend; without a connection the sheet offers the task apps", async () => {
  const noteId = await seedNote("Sprint review");
  const item = task(noteId, "File the bug", { urgency: "medium" });
  await seedRows({
    tasks: [item],
    task_management_connections: [
      { user_id: me.id, provider: "linear", target_team_id: "team-1", target_team_name: "Engineering" },
    ],
    user_settings: [{ user_id: me.id, default_task_provider: "linear" }],
  });
  await suite.backend.script({
    function: "task-management-push",
    providerTaskId: "ENG-42",
    url: "https://linear.example/ENG-42",
  });
  const { page } = await signIn();
  await openActions(page);
  await rowOf(page, "File the bug").click();
  const sheet = page.getByRole("dialog", { name: "Task" });
  await sheet.getByRole("button", { name: "Add to Linear" }).click();
  await seeText(page, "Created ENG-42 in Linear");
  await until(async () => (await taskRow(item.id)).status === "completed", "the pushed task completed");
  const pushes = (await suite.backend.requests()).filter(
    (r) => r.method === "POST" && r.path === "/functions/v1/task-management-push",
  );
  assert.deepEqual(
    pushes.map((r) => r.body),
    [{ taskId: item.id, provider: "linear" }],
  );
  await rowOf(page, "File the bug").getByRole("button", { name: "Mark as pending" }).waitFor();

  // A default app without a connection: the sheet sends the user to the task apps instead.
  await rest("PATCH", `user_settings?user_id=eq.${me.id}`, { default_task_provider: "todoist" });
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Home" }).click();
  await openActions(page);
  await rowOf(page, "File the bug").click();
  assert.equal(await sheet.locator(".task-connect-text small").innerText(), "Tasks, Todoist, Linear & more");
  await sheet.getByRole("button", { name: /^Add to your task app/ }).click();
  await until(async () => pathname(page) === "/reminders", "the task apps screen");
  assert.equal(await sheet.count(), 0);
});
