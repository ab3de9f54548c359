// The notes feed and labels in Chromium against the local backend: live
// updates under the row rules, search, filters and paging, labels, merging,
// archiving and deleting, and a queued recording retried from the feed.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { startSuite } from "../lib/harness.mjs";
import { collectAlerts, seeText, seeUnreachable, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let suite;
let me;
let other;
const EMAIL = "feed@example.test";
const OTHER = "someone@example.test";
const DAY = 86_400_000;

before(async () => (suite = await startSuite()));
after(async () => suite?.stop());
beforeEach(async () => {
  await suite.backend.reset();
  [me, other] = (
    await suite.backend.seed({
      users: [
        { email: EMAIL, password: "right-pass", session: true },
        { email: OTHER, password: "other-pass", session: true },
      ],
    })
  ).users;
});
afterEach(async () => suite.closeBrowsers());

/** A note row of the user; `daysAgo` sets its recording time at noon of that day. */
function note(title, { daysAgo = 0, user = me, ...fields } = {}) {
  const at = new Date();
  at.setHours(12, 0, 0, 0);
  return {
    id: randomUUID(),
    user_id: user.id,
    title,
    status: "ready",
    recorded_at: new Date(at.getTime() - daysAgo * DAY).toISOString(),
    ...fields,
  };
}
const seedRows = (rows) => suite.backend.seed({ rows });
const rest = (method, path, body, user = me) =>
  suite.backend.call(method, `/rest/v1/${path}`, { token: user.session.access_token, body });

/** Counts the realtime channel's joins that the backend answered with the feed's bindings. */
function watchJoins(page) {
  let joins = 0;
  page.on("websocket", (socket) =>
    socket.on("framereceived", ({ payload }) => {
      const text = String(payload);
      if (text.includes("phx_reply") && text.includes("realtime:notes-updates") && text.includes("postgres_changes"))
        joins += 1;
    }),
  );
  return { joined: (count = 1) => until(() => joins >= count, "the feed's realtime channel") };
}

async function openFeed(answers = {}) {
  const browser = await suite.open({ answers: { "plugin:window|get_all_windows": { value: ["main"] }, ...answers } });
  browser.channel = watchJoins(browser.page);
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(browser.page, EMAIL);
  await browser.page.locator("[data-screen=home]").waitFor({ timeout: TIMEOUT });
  return browser;
}

/**
 * The titles of the feed's notes, in order. The feed makes only the rows near
 * the view, so the list is read in steps of one view from its top down to just
 * before the marker that asks for the next page (the rows below are made ahead
 * of the view), and the scroll position is put back.
 */
const titles = (page) =>
  page.evaluate(async () => {
    const list = document.querySelector(".feed-list");
    if (!list) return [];
    const area = document.querySelector(".app-main");
    const marker = document.querySelector(".feed-marker");
    const settled = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const seen = new Map();
    const read = () => {
      for (const row of list.querySelectorAll(":scope > [data-row]")) {
        const name = row.querySelector(".feed-note .feed-note-name");
        if (name) seen.set(Number(row.dataset.row), name.textContent);
      }
    };
    const start = area.scrollTop;
    area.scrollTop = 0;
    await settled();
    read();
    while (list.lastElementChild.getBoundingClientRect().height > 0) {
      const markerTop = marker.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;
      const next = Math.min(area.scrollTop + area.clientHeight, markerTop - area.clientHeight - 1);
      if (next <= area.scrollTop) break;
      area.scrollTop = next;
      await settled();
      read();
    }
    area.scrollTop = start;
    await settled();
    return [...seen.entries()].sort((a, b) => a[0] - b[0]).map(([, title]) => title);
  });
const row = (page, title) =>
  page.locator(".feed-note", { has: page.locator(".feed-note-name", { hasText: new RegExp(`^${title}$`) }) });
/** Waits until the feed shows exactly these titles, in this order. */
async function expectTitles(page, expected, what = `the titles ${expected.join(", ")}`) {
  await until(async () => JSON.stringify(await titles(page)) === JSON.stringify(expected), what).catch(
    async (error) => {
      assert.deepEqual(await titles(page), expected, error.message);
    },
  );
}

test("a note inserted on the backend appears without a reload, changes and goes; another user's note never shows", async () => {
  const { page, channel } = await openFeed();
  await seeText(page, "No notes yet");
  await channel.joined();

  const foreign = note("Someone else's standup", { user: other });
  const mine = note("Weekly sync");
  await seedRows({ notes: [foreign] });
  await seedRows({ notes: [mine] });
  await expectTitles(page, ["Weekly sync"], "my new note, pushed");

  assert.equal(
    (await rest("PATCH", `notes?id=eq.${mine.id}`, { title: "Weekly sync (renamed)", status: "processing" })).status,
    204,
  );
  await expectTitles(page, ["Weekly sync (renamed)"], "the pushed update");
  await row(page, "Weekly sync \\(renamed\\)").getByText("Processing", { exact: true }).waitFor();

  // The other user's own change of their note reaches nobody else either.
  await rest("PATCH", `notes?id=eq.${foreign.id}`, { title: "Still someone else's" }, other);
  assert.equal((await rest("DELETE", `notes?id=eq.${mine.id}`)).status, 204);
  await seeText(page, "No notes yet");
  assert.deepEqual(await titles(page), []);
  assert.equal(await page.getByText(/someone else/i).count(), 0);
});

test("a row shows how long its recordings run: a merged note's together, a live note's at once, a queued one's as its note keeps it", async () => {
  const audio = (seconds) => ({
    id: randomUUID(),
    user_id: me.id,
    storage_path: `${me.id}/${randomUUID()}/recording.ogg`,
    duration_sec: seconds,
  });
  const [part1, part2, live] = [audio(4), audio(4), audio(4)];
  const merged = note("Merged standup", { audio_file_id: part1.id, audio_file_ids: [part1.id, part2.id] });
  await seedRows({ audio_files: [part1, part2], notes: [merged] });
  const browser = await suite.open({ answers: { "plugin:window|get_all_windows": { value: ["main"] } } });
  const { page } = browser;
  const channel = watchJoins(page);
  await page.goto(`${suite.appUrl}/login`);
  const queued = {
    id: "queued",
    filePath: "/home/u/.local/share/com.quietbrookstudio.nemba/recordings/nemba_recording_1767000003.ogg",
    fileSize: 40_000,
    durationSec: 3.6,
    sampleRate: 48000,
    createdAt: new Date().toISOString(),
  };
  await page.evaluate((list) => localStorage.setItem("nemba_pending_recordings", JSON.stringify(list)), [queued]);
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  await channel.joined();
  const meta = (title) => row(page, title).locator(".feed-row-meta > span");

  await until(async () => (await meta("Merged standup").allTextContents()).includes("0:08"), "the merged length");
  assert.ok((await meta("Merged standup").allTextContents()).includes("2 recordings"));

  await seedRows({ audio_files: [live] });
  await seedRows({ notes: [note("Arrived live", { audio_file_id: live.id, audio_file_ids: [live.id] })] });
  await until(async () => (await meta("Arrived live").allTextContents()).includes("0:04"), "the live note's length");

  const pendingMeta = page
    .getByRole("region", { name: "Pending Uploads" })
    .locator('[data-pending-id="queued"] .feed-row-meta');
  await until(async () => (await pendingMeta.textContent()).includes(" · 0:04 · "), "the queued recording's length");
});

test("paging loads 20 notes at a time and stops after a short page", async () => {
  await seedRows({
    notes: Array.from({ length: 45 }, (_, i) => note(`Note ${String(i + 1).padStart(2, "0")}`, { daysAgo: i })),
  });
  const { page } = await openFeed();
  // Read from the backend's log: reading the titles scrolls the list close to
  // the marker, which may itself ask for the next page.
  const pages = async () =>
    (await suite.backend.requests())
      .filter((r) => r.method === "GET" && r.path === "/rest/v1/notes")
      .map((r) => new URLSearchParams(r.query));
  const further = async () => (await pages()).filter((query) => query.has("or")).length;
  await row(page, "Note 01").waitFor({ timeout: TIMEOUT });
  assert.deepEqual(
    await page.$$eval(".feed-list > [data-row] .feed-note-name", (names) =>
      names.slice(0, 2).map((n) => n.textContent),
    ),
    ["Note 01", "Note 02"],
    "newest first",
  );
  assert.equal(await further(), 0, "one page until the list is scrolled");
  for (const count of [1, 2]) {
    await page.locator(".feed-marker").scrollIntoViewIfNeeded();
    await until(async () => (await further()) >= count, `further page ${count}`);
  }
  await expectTitles(
    page,
    Array.from({ length: 45 }, (_, i) => `Note ${String(i + 1).padStart(2, "0")}`),
    "all 45 notes, in order",
  );
  await page.locator(".feed-marker").scrollIntoViewIfNeeded();
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await further(), 2, "no page after the short one");
  assert.ok(
    (await pages()).every((query) => query.get("limit") === "20"),
    "every page asks for 20",
  );
});

test("notes without a recording time come after a full page of dated ones, page after page, none dropped or repeated", async () => {
  // 20 dated notes fill the first page; the 25 undated ones follow it, newest
  // created first, over a page that starts after a dated note and one that
  // starts after an undated one. The dated ones were created before all of
  // them, so a cursor that forgot which part it is in would bring them back.
  const minutesAgo = (m) => new Date(Date.now() - m * 60_000).toISOString();
  const dated = Array.from({ length: 20 }, (_, i) =>
    note(`Dated ${String(i + 1).padStart(2, "0")}`, { daysAgo: i, created_at: minutesAgo(100 + i) }),
  );
  const undated = Array.from({ length: 25 }, (_, i) =>
    note(`Undated ${String(i + 1).padStart(2, "0")}`, { recorded_at: null, created_at: minutesAgo(i + 1) }),
  );
  await seedRows({ notes: [...undated, ...dated] });
  const { page } = await openFeed();
  const further = async () =>
    (await suite.backend.requests()).filter(
      (r) => r.method === "GET" && r.path === "/rest/v1/notes" && new URLSearchParams(r.query).has("or"),
    ).length;
  await until(async () => (await titles(page)).length === 20, "the first page");
  for (const count of [40, 45]) {
    await page.locator(".feed-marker").scrollIntoViewIfNeeded();
    await until(async () => (await titles(page)).length >= count, `${count} notes`);
  }
  // Shown by day, the undated ones under the day they were created on: compared as a set, each once.
  const sorted = async () => (await titles(page)).sort();
  const every = [...dated, ...undated].map((n) => n.title).sort();
  await until(async () => JSON.stringify(await sorted()) === JSON.stringify(every), "every note once").catch(
    async (error) => assert.deepEqual(await sorted(), every, error.message),
  );
  await page.locator(".feed-marker").scrollIntoViewIfNeeded();
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await further(), 2, "two further pages, the second a short one");
});

test("after live inserts and deletes, further pages neither skip nor repeat a note, ties on time included", async () => {
  // Six notes recorded and created at one moment across the end of the first page: their order is settled by id alone.
  const created_at = new Date().toISOString();
  const seeded = Array.from({ length: 25 }, (_, i) =>
    note(`Note ${String(i + 1).padStart(2, "0")}`, { daysAgo: i < 17 ? i : i < 23 ? 17 : i - 5, created_at }),
  );
  await seedRows({ notes: seeded });
  const { page, channel } = await openFeed();
  await until(async () => (await titles(page)).length === 20, "the first page");
  await channel.joined();

  // An older recording uploaded now, and a note of the first page deleted elsewhere.
  const late = note("Uploaded late", { daysAgo: 40 });
  await seedRows({ notes: [late] });
  await until(async () => (await titles(page)).includes("Uploaded late"), "the live insert");
  const gone = seeded[3];
  assert.equal((await rest("DELETE", `notes?id=eq.${gone.id}`)).status, 204);
  await until(async () => !(await titles(page)).includes(gone.title), "the live delete");

  await page.locator(".feed-marker").scrollIntoViewIfNeeded();
  const kept = [...seeded.filter((n) => n !== gone), late];
  const order = (a, b) => Date.parse(b.recorded_at) - Date.parse(a.recorded_at) || (a.id < b.id ? 1 : -1);
  await expectTitles(
    page,
    kept.sort(order).map((n) => n.title),
    "every note once, in the feed's order",
  );
});

test("task counts are read for the loaded notes only, page by page, and follow tasks done and dismissed elsewhere", async () => {
  const notes = Array.from({ length: 25 }, (_, i) => note(`Note ${String(i + 1).padStart(2, "0")}`, { daysAgo: i }));
  const task = (n, status) => ({ id: randomUUID(), user_id: me.id, note_id: n.id, description: "Follow up", status });
  const tasks = [task(notes[0], "pending"), task(notes[0], "completed"), task(notes[22], "pending")];
  const foreign = note("Not mine", { user: other });
  await seedRows({ notes: [...notes, foreign], tasks: [...tasks, { ...task(foreign, "pending"), user_id: other.id }] });
  const { page, channel } = await openFeed();
  const tasksOf = (title, label) => row(page, title).getByLabel(label, { exact: true }).waitFor({ timeout: TIMEOUT });
  await tasksOf("Note 01", "1 of 2 tasks done");
  await channel.joined();

  await rest("PATCH", `tasks?id=eq.${tasks[0].id}`, { status: "completed" });
  await tasksOf("Note 01", "All 2 tasks done");
  await rest("PATCH", `tasks?id=eq.${tasks[1].id}`, { status: "dismissed" });
  await tasksOf("Note 01", "All 1 task done");

  await page.locator(".feed-marker").scrollIntoViewIfNeeded();
  await tasksOf("Note 23", "0 of 1 task done");
  const asked = (await suite.backend.requests())
    .filter((r) => r.method === "GET" && r.path === "/rest/v1/tasks")
    .map((r) => new URLSearchParams(r.query).get("note_id"));
  const ids = (range) => range.map((n) => n.id);
  assert.ok(asked.length > 0 && asked.every((filter) => filter?.startsWith("in.(")), "only the listed notes' tasks");
  const listed = asked.map((filter) => filter.slice(4, -1).split(",").sort());
  assert.ok(listed.every((list) => list.length <= 20));
  assert.ok(listed.some((list) => JSON.stringify(list) === JSON.stringify(ids(notes.slice(0, 20)).sort())));
  assert.ok(listed.some((list) => JSON.stringify(list) === JSON.stringify(ids(notes.slice(20)).sort())));
});

// A connection coming back reaches the page as the browser's "online" event,
// which only a machine with a network interface besides loopback sends (it is
// sent here as the browser would), or as the live updates' channel joining
// again, on any machine.
for (const { back, liveUpdatesDown } of [
  { back: "the browser says it is online", liveUpdatesDown: false },
  { back: "the live updates are back", liveUpdatesDown: true },
]) {
  test(`a feed that could not be read says the server cannot be reached, not that there are no notes, and loads once ${back}`, async () => {
    await seedRows({ notes: [note("Kept while offline")] });
    const browser = await suite.open({ answers: { "plugin:window|get_all_windows": { value: ["main"] } } });
    const { page } = browser;
    let down = true;
    const feedReads = /\/rest\/v1\/notes\?/;
    await page.route(feedReads, (route) => route.abort("internetdisconnected"));
    if (liveUpdatesDown)
      await page.routeWebSocket(/\/realtime\/v1\//, (socket) => (down ? socket.close() : socket.connectToServer()));
    await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
    await waitForLayout(page, EMAIL);
    await seeUnreachable(page);
    assert.equal(await page.getByText("No notes yet").count(), 0);
    await page.getByRole("button", { name: "Try again" }).waitFor();

    down = false;
    await page.unroute(feedReads);
    if (!liveUpdatesDown) await page.evaluate(() => window.dispatchEvent(new Event("online")));
    await expectTitles(page, ["Kept while offline"], `the notes, once ${back}`);
    assert.equal(await page.getByText("Can't reach the Nemba server", { exact: false }).count(), 0);
  });
}

test("search, date, label and status filters, and the archive, each show their notes", async () => {
  const client = { id: randomUUID(), user_id: me.id, name: "Client", color: "red", position: 0 };
  const internal = { id: randomUUID(), user_id: me.id, name: "Internal", color: "Blue", position: 1 };
  const notes = {
    review: note("Budget review", { daysAgo: 0 }),
    design: note("Design sync", { daysAgo: 1, status: "processing" }),
    planning: note("Budget planning", { daysAgo: 3 }),
    offsite: note("Offsite", { daysAgo: 7 }),
    roadmap: note("Roadmap", { daysAgo: 8 }),
    hiring: note("Hiring loop", { daysAgo: 10, status: "failed" }),
    archived: note("Archived budget", { daysAgo: 2, archived_at: new Date().toISOString() }),
  };
  const link = (n, label) => ({ note_id: n.id, label_id: label.id, user_id: me.id });
  await seedRows({
    labels: [client, internal],
    notes: Object.values(notes),
    note_labels: [
      link(notes.review, client),
      link(notes.review, internal),
      link(notes.planning, client),
      link(notes.design, internal),
    ],
  });
  const { page } = await openFeed();
  const all = ["Budget review", "Design sync", "Budget planning", "Offsite", "Roadmap", "Hiring loop"];
  await expectTitles(page, all);

  const labelFilter = () => page.getByRole("dialog", { name: "Filter by labels" });
  const pickLabels = async (mode, ...names) => {
    await page.getByRole("button", { name: "Labels", exact: true }).click();
    for (const name of names) await labelFilter().getByRole("checkbox", { name }).click();
    await labelFilter().getByRole("button", { name: mode, exact: true }).click();
    await page.keyboard.press("Escape");
  };
  const cases = [
    [
      "search (case-insensitive, after a pause)",
      (p) => p.getByPlaceholder("Search notes...").fill("BUDGET"),
      ["Budget review", "Budget planning"],
    ],
    ["today", (p) => p.getByRole("button", { name: "Today", exact: true }).click(), ["Budget review"]],
    [
      "past 7 days (today and the seven days before)",
      (p) => p.getByRole("button", { name: "Past 7 days" }).click(),
      ["Budget review", "Design sync", "Budget planning", "Offsite"],
    ],
    ["every selected label", () => pickLabels("All", "Client", "Internal"), ["Budget review"]],
    [
      "any selected label",
      () => pickLabels("Any", "Client", "Internal"),
      ["Budget review", "Design sync", "Budget planning"],
    ],
    ["processing notes", (p) => p.getByRole("button", { name: "Processing · 1" }).click(), ["Design sync"]],
    ["failed notes", (p) => p.getByRole("button", { name: "Failed · 1" }).click(), ["Hiring loop"]],
    [
      "search and date together",
      async (p) => {
        await p.getByPlaceholder("Search notes...").fill("budget");
        await p.getByRole("button", { name: "Today", exact: true }).click();
      },
      ["Budget review"],
    ],
    [
      "a custom range of today alone",
      async (p) => {
        await p.getByRole("button", { name: "Custom" }).click();
        const picker = p.getByRole("dialog", { name: "Select Date Range" });
        const today = picker.locator(".date-range-day.today");
        await today.click();
        await today.click();
        await picker.getByRole("button", { name: "Apply" }).click();
      },
      ["Budget review"],
    ],
  ];
  for (const [name, apply, expected] of cases) {
    await apply(page);
    await expectTitles(page, expected, name);
    await page
      .getByText(`${expected.length} ${expected.length === 1 ? "note" : "notes"} found`)
      .waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await expectTitles(page, all, `all notes again after "${name}"`);
  }

  await page.getByPlaceholder("Search notes...").fill("nothing like this");
  await seeText(page, "No matching notes");
  await page.getByRole("button", { name: "Clear Filters" }).click();
  await expectTitles(page, all);

  await page.getByRole("button", { name: "Archived" }).click();
  await expectTitles(page, ["Archived budget"], "the archive");
  await page.getByPlaceholder("Search notes...").fill("review");
  await seeText(page, "No matching notes");
});

test("search finds the typed text as it stands: the pattern characters of the backend match only themselves", async () => {
  const names = [
    "Quarterly planning",
    "100% done",
    "1000 done",
    "snake_case names",
    "a*b test",
    "axb test",
    "back\\slash",
  ];
  await seedRows({ notes: names.map((title, i) => note(title, { daysAgo: i })) });
  const { page } = await openFeed();
  await expectTitles(page, names);
  const search = page.getByPlaceholder("Search notes...");
  for (const [typed, expected] of [
    ["Q_arterly", []],
    ["pl%ing", []],
    ["%%", []],
    ["QUARTERLY", ["Quarterly planning"]],
    ["100%", ["100% done"]],
    ["e_c", ["snake_case names"]],
    ["a*b", ["a*b test"]],
    ["k\\s", ["back\\slash"]],
  ]) {
    await search.fill(typed);
    if (expected.length === 0) await seeText(page, "No matching notes");
    await expectTitles(page, expected, `the notes found for ${typed}`);
  }
});

test("labels are created, renamed, reordered, deleted and put on a note; a duplicate name is refused", async () => {
  const kept = note("Planning call");
  await seedRows({ notes: [kept] });
  const { page } = await openFeed();
  await expectTitles(page, ["Planning call"]);
  const stored = async () =>
    (await suite.backend.table("labels"))
      .sort((a, b) => a.position - b.position)
      .map((l) => [l.name, l.color, l.position]);

  await page.getByRole("button", { name: "Labels", exact: true }).click();
  await page.getByRole("dialog", { name: "Filter by labels" }).getByText("No labels yet").waitFor();
  await page.getByRole("button", { name: "Manage labels" }).click();
  const manager = page.getByRole("dialog", { name: "Labels", exact: true });
  const editor = (title) => page.getByRole("dialog", { name: title });
  const create = async (name, color) => {
    await manager
      .getByRole("button", { name: /^(New label|Create a label)$/ })
      .first()
      .click();
    await editor("New label").getByLabel("Name").fill(name);
    if (color) await editor("New label").getByRole("radio", { name: color }).click();
    await editor("New label").getByRole("button", { name: "Save" }).click();
  };
  await create("Client", "Red");
  await create("  Internal  ");
  await create("Urgent", "Orange");
  await until(async () => (await stored()).length === 3, "three labels");
  assert.deepEqual(await stored(), [
    ["Client", "red", 0],
    ["Internal", "blue", 1],
    ["Urgent", "orange", 2],
  ]);

  await manager.getByRole("button", { name: /^Client/ }).click();
  await editor("Edit label").getByLabel("Name").fill("Clients");
  await editor("Edit label").getByRole("button", { name: "Save" }).click();
  // The editor's preview chip carries the same name until the editor has closed.
  await editor("Edit label").waitFor({ state: "detached" });
  await manager.getByText("Clients", { exact: true }).waitFor();

  await create("Internal");
  await editor("New label").getByText("A label with that name already exists").waitFor();
  await page.keyboard.press("Escape");
  await editor("New label").waitFor({ state: "detached" });
  assert.equal(await manager.isVisible(), true, "Escape closed only the editor");

  const rowOf = (name) => manager.locator(".label-row", { hasText: name });
  await rowOf("Urgent").dragTo(rowOf("Clients"));
  await until(
    async () => JSON.stringify((await stored()).map(([n]) => n)) === JSON.stringify(["Urgent", "Clients", "Internal"]),
    "the new order",
  );
  assert.deepEqual(
    (await stored()).map(([, , p]) => p),
    [0, 1, 2],
  );

  await rowOf("Internal").hover();
  await rowOf("Internal").getByRole("button", { name: "Delete label" }).click();
  await page.getByRole("dialog", { name: "Delete label?" }).getByRole("button", { name: "Delete" }).click();
  await until(async () => (await stored()).length === 2, "the label deleted");
  await manager.getByRole("button", { name: "Close labels manager" }).click();
  await page.keyboard.press("Escape");

  // The label picker of a note: a duplicate is refused, a new name is trimmed, the choice applied.
  await row(page, "Planning call").hover();
  await row(page, "Planning call").getByRole("button", { name: "Note actions" }).click();
  await page.getByRole("menuitem", { name: "Edit labels" }).click();
  const picker = page.getByRole("dialog", { name: "Edit labels" });
  await picker.getByRole("button", { name: "Done" }).waitFor();
  assert.equal(await picker.getByRole("button", { name: "Done" }).isDisabled(), true, "nothing changed yet");
  await picker.getByRole("button", { name: "New label" }).click();
  await picker.getByLabel("Label name").fill("Clients");
  await picker.getByRole("button", { name: "Create" }).click();
  await picker.getByText("A label with that name already exists").waitFor();
  await picker.getByLabel("Label name").fill("  Follow-up  ");
  await picker.getByRole("button", { name: "Create" }).click();
  await picker.getByRole("checkbox", { name: "Follow-up" }).waitFor();
  await picker.getByRole("checkbox", { name: "Urgent" }).click();
  await picker.getByRole("button", { name: "Done" }).click();
  await picker.waitFor({ state: "detached" });
  await row(page, "Planning call").getByText("Follow-up", { exact: true }).waitFor();
  await row(page, "Planning call").getByText("Urgent", { exact: true }).waitFor();

  const byId = new Map((await suite.backend.table("labels")).map((l) => [l.id, l.name]));
  const links = (await suite.backend.table("note_labels"))
    .filter((l) => l.note_id === kept.id)
    .map((l) => byId.get(l.label_id))
    .sort();
  assert.deepEqual(links, ["Follow-up", "Urgent"]);
});

async function putAudio(path, user = me) {
  const response = await fetch(`${suite.backend.url}/storage/v1/object/audio/${path}`, {
    method: "POST",
    headers: {
      apikey: "sb_publishable_nemba_local_development_key_000",
      Authorization: `Bearer ${user.session.access_token}`,
      "Content-Type": "audio/ogg",
    },
    body: new Uint8Array(64),
  });
  assert.equal(response.status, 200, await response.text());
}
const audioObjects = async () =>
  (await (await fetch(`${suite.backend.url}/__test/storage/objects?bucket=audio`)).json()).map((o) => o.name).sort();

async function rowAction(page, title, action) {
  await row(page, title).hover();
  await row(page, title).getByRole("button", { name: "Note actions" }).click();
  await page.getByRole("menuitem", { name: action }).click();
}

test("archive, unarchive and delete, one note or the selected ones; deleting keeps audio another note shares", async () => {
  const shared = { id: randomUUID(), user_id: me.id, storage_path: `${me.id}/shared/recording.ogg` };
  const own = { id: randomUUID(), user_id: me.id, storage_path: `${me.id}/own/recording.ogg` };
  for (const path of [shared.storage_path, own.storage_path, `${me.id}/own/recording.asr`]) await putAudio(path);
  const doomed = note("Delete me", { daysAgo: 1, audio_file_id: own.id, audio_file_ids: [own.id, shared.id] });
  const sharer = note("Shares audio", { daysAgo: 2, audio_file_id: shared.id, audio_file_ids: [shared.id] });
  const keep = note("Keep me", { daysAgo: 0 });
  const archive = note("Archive me", { daysAgo: 3 });
  await seedRows({ audio_files: [shared, own], notes: [doomed, sharer, keep, archive] });
  const { page } = await openFeed();
  const stored = async (n) => (await suite.backend.table("notes")).find((r) => r.id === n.id);
  await expectTitles(page, ["Keep me", "Delete me", "Shares audio", "Archive me"]);

  await rowAction(page, "Archive me", "Archive");
  await expectTitles(page, ["Keep me", "Delete me", "Shares audio"]);
  await until(async () => (await stored(archive))?.archived_at, "archived_at set");
  await page.getByRole("button", { name: "Archived" }).click();
  await expectTitles(page, ["Archive me"], "the archive");
  await rowAction(page, "Archive me", "Unarchive");
  await seeText(page, "Nothing archived");
  await until(async () => (await stored(archive))?.archived_at === null, "archived_at cleared");
  await page.getByRole("button", { name: "Back to notes" }).click();
  await expectTitles(page, ["Keep me", "Delete me", "Shares audio", "Archive me"]);

  // A failed delete leaves the note and every recording in place.
  await suite.backend.fail({
    method: "DELETE",
    path: "/rest/v1/notes",
    status: 500,
    body: { message: "boom" },
    times: 1,
  });
  await rowAction(page, "Delete me", "Delete");
  await page.getByRole("dialog", { name: "Delete Note" }).getByRole("button", { name: "Delete" }).click();
  await page.getByRole("dialog", { name: "Delete Note" }).waitFor({ state: "detached" });
  assert.ok(await stored(doomed));
  assert.equal((await audioObjects()).length, 3);
  assert.ok((await titles(page)).includes("Delete me"));

  await rowAction(page, "Delete me", "Delete");
  await page
    .getByRole("dialog", { name: "Delete Note" })
    .getByText(
      "This permanently deletes the note and its recordings. To hide it without deleting, use Archive instead.",
    )
    .waitFor();
  await page.getByRole("dialog", { name: "Delete Note" }).getByRole("button", { name: "Delete" }).click();
  await expectTitles(page, ["Keep me", "Shares audio", "Archive me"]);
  assert.equal(await stored(doomed), undefined);
  await until(async () => (await suite.backend.table("audio_files")).length === 1, "the unshared audio record deleted");
  assert.deepEqual(
    (await suite.backend.table("audio_files")).map((a) => a.id),
    [shared.id],
  );
  assert.deepEqual(
    await audioObjects(),
    [shared.storage_path],
    "the unshared object and its sibling removed, the shared one kept",
  );

  await page.getByRole("button", { name: "Select notes" }).click();
  await row(page, "Keep me").click();
  await row(page, "Archive me").click();
  await page.getByText("2 selected").waitFor();
  await page.getByRole("button", { name: "Archive selected notes" }).click();
  await expectTitles(page, ["Shares audio"]);
  await until(async () => (await stored(keep))?.archived_at && (await stored(archive))?.archived_at, "both archived");

  await page.getByRole("button", { name: "Archived" }).click();
  await expectTitles(page, ["Keep me", "Archive me"]);
  await page.getByRole("button", { name: "Select notes" }).click();
  await page.locator(".feed-header").getByRole("button", { name: "All", exact: true }).click();
  await page.getByText("2 selected").waitFor();
  await page.getByRole("button", { name: "Delete selected notes" }).click();
  const bulk = page.getByRole("dialog", { name: "Delete Notes" });
  await bulk
    .getByText(
      "This permanently deletes 2 notes and their recordings. To hide them without deleting, use Archive instead.",
    )
    .waitFor();
  await bulk.getByRole("button", { name: "Delete" }).click();
  await seeText(page, "Nothing archived");
  assert.deepEqual(
    (await suite.backend.table("notes")).map((n) => n.title),
    ["Shares audio"],
  );
});

test("deleting a note that was merged keeps its recording, which the merged note lists among its recordings alone", async () => {
  // What merging leaves: the merged note plays the first original's recording
  // as its main one and lists the second's only beside it.
  const first = { id: randomUUID(), user_id: me.id, storage_path: `${me.id}/first/recording.ogg` };
  const second = { id: randomUUID(), user_id: me.id, storage_path: `${me.id}/second/recording.ogg` };
  const own = { id: randomUUID(), user_id: me.id, storage_path: `${me.id}/own/recording.ogg` };
  for (const { storage_path } of [first, second, own]) await putAudio(storage_path);
  const merged = note("Standup", { daysAgo: 1, audio_file_id: first.id, audio_file_ids: [first.id, second.id] });
  const original = note("Standup part 2", {
    daysAgo: 2,
    audio_file_id: second.id,
    audio_file_ids: [second.id, own.id],
  });
  await seedRows({ audio_files: [first, second, own], notes: [merged, original] });
  const { page } = await openFeed();
  await expectTitles(page, ["Standup", "Standup part 2"]);

  await rowAction(page, "Standup part 2", "Delete");
  await page.getByRole("dialog", { name: "Delete Note" }).getByRole("button", { name: "Delete" }).click();
  await expectTitles(page, ["Standup"]);
  await until(async () => (await suite.backend.table("audio_files")).length === 2, "the unshared audio record deleted");
  assert.deepEqual(
    (await suite.backend.table("audio_files")).map((a) => a.id).sort(),
    [first.id, second.id].sort(),
    "the merged note's records kept",
  );
  assert.deepEqual(
    await audioObjects(),
    [first.storage_path, second.storage_path].sort(),
    "the merged note's objects kept",
  );
});

test("a queued recording retried from the feed finishes without a second note; an empty one can only be deleted", async () => {
  const dir = "/home/u/.local/share/com.quietbrookstudio.nemba/recordings";
  const size = 6 * 1024 * 1024 + 10;
  const entry = (stem, fields) => ({
    filePath: `${dir}/${stem}.ogg`,
    fileSize: size,
    durationSec: 65,
    sampleRate: 48000,
    createdAt: new Date().toISOString(),
    status: "failed",
    ...fields,
  });
  const queued = [
    entry("nemba_recording_1767000001", {
      id: "retried",
      error: "Upload was interrupted. Please retry.",
      recordedAt: "2026-01-02T09:00:00.000Z",
    }),
    entry("nemba_recording_1767000002", {
      id: "empty",
      error: "This recording is empty (no audio was captured). It can't be uploaded — discard it.",
      rawError: "WAV is empty (no audio samples)",
    }),
  ];
  const browser = await suite.open({
    answers: {
      "plugin:window|get_all_windows": { value: ["main"] },
      recording_file_size: { value: size },
      read_recording_file_chunk: { fileBytes: size },
    },
  });
  const { page } = browser;
  await page.goto(`${suite.appUrl}/login`);
  await page.evaluate((list) => localStorage.setItem("nemba_pending_recordings", JSON.stringify(list)), queued);
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  const pending = page.getByRole("region", { name: "Pending Uploads" });
  const rowOf = (id) => pending.locator(`[data-pending-id="${id}"]`);
  await rowOf("retried").getByText("Upload failed — click to retry").waitFor();
  await page.getByRole("button", { name: "Upload failed · 2" }).waitFor();
  await rowOf("empty").getByText("Empty recording — nothing to upload").waitFor();
  assert.equal(
    await rowOf("empty").getByRole("button", { name: "Upload now" }).count(),
    0,
    "an empty recording cannot be retried",
  );

  const queue = () => page.evaluate(() => JSON.parse(localStorage.getItem("nemba_pending_recordings") ?? "[]"));
  const calls = async (command) => (await shell.calls(page)).filter((c) => c.command === command);
  const requests = async (method, path) =>
    (await suite.backend.requests()).filter((r) => r.method === method && r.path === path);
  const sizesBefore = (await calls("recording_file_size")).length;

  await suite.backend.fail({
    method: "POST",
    path: "/functions/v1/create-note-from-upload",
    status: 503,
    body: { error: "busy" },
    times: 1,
  });
  await rowOf("retried").getByRole("button", { name: "Upload now" }).click();
  await rowOf("retried").getByText("Details").waitFor({ timeout: 60_000 });
  const [failed] = (await queue()).filter((e) => e.id === "retried");
  assert.equal(failed.status, "failed");
  assert.match(failed.storagePath, new RegExp(`^${me.id}/`), "the upload's mark stays");
  assert.equal(typeof failed.rawError, "string");
  assert.equal((await calls("recording_file_size")).length, sizesBefore + 1);

  // Uploaded once: the retry neither reads the size again nor needs the file.
  await shell.answer(page, "recording_file_size", { error: "failed to stat: No such file or directory (os error 2)" });
  await rowOf("retried").locator(".feed-pending-main").click();
  await rowOf("retried").waitFor({ state: "detached", timeout: 60_000 });
  await expectTitles(page, ["Untitled Note"], "the new note in the feed");
  assert.deepEqual(
    (await requests("POST", "/functions/v1/create-note-from-upload")).map((r) => r.status),
    [503, 200],
  );
  assert.equal((await requests("POST", "/storage/v1/upload/resumable")).length, 1, "one upload");
  assert.equal((await calls("recording_file_size")).length, sizesBefore + 1);
  const notes = await suite.backend.table("notes");
  assert.equal(notes.length, 1);
  assert.equal(new Date(notes[0].recorded_at).toISOString(), "2026-01-02T09:00:00.000Z");

  await rowOf("empty").getByRole("button", { name: "Delete recording" }).click();
  await pending.waitFor({ state: "detached" });
  assert.deepEqual(await queue(), []);
  assert.deepEqual(
    (await calls("cleanup_recording_file")).map((c) => c.payload.path),
    [queued[1].filePath],
  );
});

test("two ready notes merge into one, oldest first, with the originals archived; a failed merge keeps the selection", async () => {
  const audio = (n) => ({
    id: randomUUID(),
    user_id: me.id,
    storage_path: `${me.id}/${n}/recording.ogg`,
    duration_sec: 60,
  });
  const [a1, b1] = [audio("a"), audio("b")];
  const first = note("Standup part 1", { daysAgo: 1, audio_file_id: a1.id, audio_file_ids: [a1.id] });
  const second = note("Standup part 2", { daysAgo: 0, audio_file_id: b1.id, audio_file_ids: [b1.id] });
  const busy = note("Still processing", {
    status: "processing",
    recorded_at: new Date(Date.parse(second.recorded_at) - 3_600_000).toISOString(),
  });
  await seedRows({ audio_files: [a1, b1], notes: [first, second, busy] });
  const { page } = await openFeed();
  await expectTitles(page, ["Standup part 2", "Still processing", "Standup part 1"]);
  const mergeButton = page.getByRole("button", { name: "Merge selected notes" });

  await page.getByRole("button", { name: "Select notes" }).click();
  await row(page, "Standup part 2").click();
  await row(page, "Still processing").click();
  assert.equal(await mergeButton.isDisabled(), true, "a processing note cannot be merged");
  await row(page, "Still processing").click();
  assert.equal(await mergeButton.isDisabled(), true, "one note is not a merge");
  await row(page, "Standup part 1").click();
  assert.equal(await mergeButton.isDisabled(), false);

  const alerts = await collectAlerts(page);
  await suite.backend.fail({
    method: "POST",
    path: "/functions/v1/merge-notes",
    status: 500,
    body: { error: "merge exploded" },
    times: 1,
  });
  await mergeButton.click();
  await page
    .getByRole("dialog", { name: "Merge 2 notes?" })
    .getByRole("button", { name: "Merge into one note" })
    .click();
  await until(() => alerts.length === 1, "the alert");
  assert.deepEqual(alerts, ["merge exploded"]);
  await page.getByText("2 selected").waitFor();

  await mergeButton.click();
  await page
    .getByRole("dialog", { name: "Merge 2 notes?" })
    .getByRole("button", { name: "Merge & archive originals" })
    .click();
  await expectTitles(
    page,
    ["Still processing", "Standup part 1 + Standup part 2"],
    "the merged note, filed at the first one's time, in place of the originals",
  );
  const merges = (await suite.backend.requests()).filter(
    (r) => r.path === "/functions/v1/merge-notes" && r.status === 200,
  );
  assert.deepEqual(
    merges.map((r) => r.body.noteIds),
    [[first.id, second.id]],
    "oldest first",
  );
  assert.equal(await page.locator(".feed-selection-bar").count(), 0, "selection mode ended");

  await page.getByRole("button", { name: "Archived" }).click();
  await expectTitles(page, ["Standup part 2", "Standup part 1"], "the originals in the archive");
  const merged = (await suite.backend.table("notes")).find((n) => n.title === "Standup part 1 + Standup part 2");
  assert.deepEqual(merged.audio_file_ids, [a1.id, b1.id]);
});
