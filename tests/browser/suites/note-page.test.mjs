// The note page against the local backend, in Chromium with the fake shell
// bridge: its tabs, processing and retranscription with scripted results,
// summaries generated, edited and deleted, speakers named, the recording
// played through a signed address, and markdown from the backend kept inert;
// and the Templates screen that the note page's template picker shares.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { PUBLIC_KEY } from "../lib/backend.mjs";
import { shell } from "../lib/fake-bridge.mjs";
import { startSuite } from "../lib/harness.mjs";
import { pathname, seeText, seeUnreachable, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let suite;
let user;
let recording;
const EMAIL = "page@example.test";
const PASSWORD = "page-pass";
const MEETING_NOTES = "00000000-0000-4000-8000-000000000002";

before(async () => {
  suite = await startSuite();
  // Three seconds of a tone as Ogg Opus, the kind of object the program uploads.
  const folder = mkdtempSync(join(tmpdir(), "nemba-note-page-"));
  const file = join(folder, "tone.ogg");
  execFileSync("ffmpeg", [
    "-loglevel",
    "error",
    "-f",
    "lavfi",
    "-i",
    "sine=f=440:d=3",
    "-ac",
    "1",
    "-c:a",
    "libopus",
    "-b:a",
    "24k",
    file,
  ]);
  recording = readFileSync(file);
  rmSync(folder, { recursive: true, force: true });
});
after(async () => suite?.stop());
beforeEach(async () => {
  await suite.backend.reset();
  await suite.backend.configure({ processingDelayMs: 300 });
  [user] = (await suite.backend.seed({ users: [{ email: EMAIL, password: PASSWORD, session: true }] })).users;
});
afterEach(async () => suite.closeBrowsers());

const utterances = [
  { speaker: "A", start: 5, text: "Welcome to the planning meeting." },
  { speaker: "B", start: 12, text: "Thanks, the numbers are in." },
  { speaker: "A", start: 3725, text: "Let's wrap up." },
];

/** A note of the signed-in user with its rows; audio: an uploaded recording with its audio file row. */
async function seedNote(note, { audio = false, summaries = [], tasks = [], markers = [] } = {}) {
  const id = note.id ?? crypto.randomUUID();
  const rows = {};
  if (audio) {
    const storagePath = `${user.id}/${crypto.randomUUID()}/recording.ogg`;
    const response = await fetch(`${suite.backend.url}/storage/v1/object/audio/${storagePath}`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${user.session.access_token}`,
        apikey: PUBLIC_KEY,
        "Content-Type": "audio/ogg",
      },
      body: recording,
    });
    assert.equal(response.status, 200, await response.text());
    const audioId = crypto.randomUUID();
    rows.audio_files = [
      { id: audioId, user_id: user.id, storage_path: storagePath, duration_sec: 3, mime_type: "audio/ogg" },
    ];
    Object.assign(note, { audio_file_id: audioId, audio_file_ids: [audioId] });
  }
  rows.notes = [{ id, user_id: user.id, ...note }];
  rows.note_summaries = summaries.map((s) => ({ note_id: id, user_id: user.id, ...s }));
  rows.tasks = tasks.map((t) => ({ note_id: id, user_id: user.id, ...t }));
  rows.recording_markers = markers.map((m) => ({ note_id: id, user_id: user.id, ...m }));
  await suite.backend.seed({ rows });
  return id;
}

async function openNote(noteId) {
  const browser = await suite.open();
  const { page } = browser;
  await signInThroughUi(page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(page, EMAIL);
  await page.goto(`${suite.appUrl}/notes/${noteId}`);
  await page.locator(".note-title").waitFor({ timeout: TIMEOUT });
  return browser;
}

const tab = (page, name) => page.getByRole("tab", { name: new RegExp(`^${name}`) });
const menuEntry = async (page, name) => {
  await page.getByRole("button", { name: "Note menu" }).click();
  return page.getByRole("menuitem", { name });
};
const requests = async (method, path) =>
  (await suite.backend.requests()).filter((r) => r.method === method && r.path === path);
const row = async (table, id) => (await suite.backend.table(table)).find((r) => r.id === id);

test("the note opens on Recall; Capture shows the transcript with markers, Action counts open tasks", async () => {
  const noteId = await seedNote(
    { title: "Planning", status: "ready", transcript: "plain", transcript_json: { utterances } },
    {
      summaries: [
        {
          template_id: MEETING_NOTES,
          title: "Meeting recap",
          content: "## Decisions\n- **Ship** on Friday",
          created_at: "2026-01-01T10:00:00Z",
        },
        { template_id: null, title: null, content: "Second summary body", created_at: "2026-01-01T11:00:00Z" },
      ],
      tasks: [
        { description: "Send the deck", status: "pending" },
        { description: "Book the room", status: "triggered" },
        { description: "Done already", status: "completed" },
      ],
      markers: [{ timestamp_sec: 12, type: "tag", label: "Numbers", color: "#22C55E" }],
    },
  );
  const { page } = await openNote(noteId);

  assert.equal(await tab(page, "Recall").getAttribute("aria-selected"), "true");
  await page.locator(".summary-title", { hasText: "Meeting recap" }).waitFor();
  assert.equal(await page.locator(".summary-content h2").textContent(), "Decisions");
  assert.equal(await page.locator(".summary-content strong").textContent(), "Ship");
  // The second chip has no template: it is named "Summary", and its heading falls back to the note's title.
  await page.getByRole("button", { name: "Summary", exact: true }).click();
  await page.locator(".summary-title", { hasText: "Planning" }).waitFor();
  await seeText(page, "Second summary body");

  await tab(page, "Capture").click();
  await seeText(page, "Transcript");
  const lines = await page
    .locator(".transcript-row")
    .evaluateAll((rows) => rows.map((r) => r.innerText.replace(/\s+/g, " ").trim()));
  assert.deepEqual(lines, [
    "00:05 A Welcome to the planning meeting.",
    "00:12 Numbers",
    "00:12 B Thanks, the numbers are in.",
    "01:02:05 A Let's wrap up.",
  ]);
  // No recording: the times are plain text, not jumps.
  assert.equal(await page.getByRole("button", { name: /^Jump to/ }).count(), 0);

  assert.equal(await tab(page, "Action").textContent(), "Action2");
  await page.getByRole("button", { name: "Back" }).click();
  await until(async () => pathname(page) === "/", "the way back to the feed");
});

test("another user's note is never shown", async () => {
  const [other] = (await suite.backend.seed({ users: [{ email: "other@example.test", password: "other-pass" }] }))
    .users;
  const noteId = crypto.randomUUID();
  await suite.backend.seed({
    rows: { notes: [{ id: noteId, user_id: other.id, title: "Not yours", status: "ready" }] },
  });
  const browser = await suite.open();
  await signInThroughUi(browser.page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(browser.page, EMAIL);
  await browser.page.goto(`${suite.appUrl}/notes/${noteId}`);
  await until(
    async () =>
      pathname(browser.page) === "/" || (await browser.page.getByText("This note could not be opened").count()) > 0,
    "the page to refuse",
  );
  assert.equal(await browser.page.getByText("Not yours").count(), 0);
});

test("a pending note is processed; its transcript and summary arrive without a reload", async () => {
  const noteId = await seedNote({ title: "Standup", status: "pending" }, { audio: true });
  const { page } = await openNote(noteId);
  await seeText(page, "Ready to generate notes");
  await scriptFunction({
    function: "process-note",
    noteId,
    transcript: [{ speaker: "S1", start: 2, text: "Yesterday I fixed the build." }],
    summary: { title: "Standup summary", content: "- Build fixed" },
  });
  await page.getByRole("button", { name: "Generate Notes" }).click();
  await page.locator(".summary-title", { hasText: "Standup summary" }).waitFor({ timeout: TIMEOUT });
  const [call] = await requests("POST", "/functions/v1/process-note");
  assert.deepEqual(call.body, { noteId });
  await tab(page, "Capture").click();
  await seeText(page, "Yesterday I fixed the build.");
});

async function scriptFunction(script) {
  await suite.backend.script(script);
}

test("a summary is generated from a template, edited and deleted", async () => {
  const noteId = await seedNote({ title: "Review", status: "ready", transcript: "We reviewed the plan." });
  await scriptFunction({
    function: "generate-summary",
    noteId,
    summary: { title: "Review notes", content: "First **point**\n- item one" },
  });
  const { page } = await openNote(noteId);

  await seeText(page, "No summaries yet");
  await page.getByRole("button", { name: "Generate Summary" }).click();
  await seeText(page, "Select a Template");
  await page.locator(".template-picker-row", { hasText: "Meeting Notes" }).click();
  await page
    .getByRole("dialog", { name: "Select a Template" })
    .getByRole("button", { name: "Generate Summary" })
    .click();
  await page.locator(".summary-title", { hasText: "Review notes" }).waitFor({ timeout: TIMEOUT });
  assert.equal(await page.locator(".summary-content strong").textContent(), "point");
  const [generated] = await requests("POST", "/functions/v1/generate-summary");
  assert.deepEqual(generated.body, { noteId, templateId: MEETING_NOTES });
  // The note's first summary: the page marks the note "processing" before it asks.
  const marked = (await requests("PATCH", "/rest/v1/notes")).map((r) => r.body.status);
  assert.deepEqual(marked, ["processing"]);
  const [summary] = (await suite.backend.table("note_summaries")).filter((s) => s.note_id === noteId);

  await page.getByRole("button", { name: "Meeting Notes" }).click();
  await page.getByRole("menuitem", { name: "Edit Summary" }).click();
  const title = page.getByRole("textbox", { name: "Summary title" });
  assert.equal(await title.inputValue(), "Review notes");
  await title.fill("  Edited notes  ");
  const editor = page.getByRole("textbox", { name: "Summary content" });
  assert.equal(await editor.innerHTML(), "<p>First <strong>point</strong></p><ul><li>item one</li></ul>");
  await editor.click();
  await page.keyboard.press("Control+End");
  await page.keyboard.press("Enter");
  await page.keyboard.type("item two");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.locator(".summary-title", { hasText: "Edited notes" }).waitFor();
  const edited = await row("note_summaries", summary.id);
  assert.deepEqual(
    { title: edited.title, content: edited.content },
    { title: "Edited notes", content: "First **point**\n- item one\n- item two" },
  );

  await page.getByRole("button", { name: "Meeting Notes" }).click();
  await page.getByRole("menuitem", { name: "Delete Summary" }).click();
  await seeText(page, 'Delete "Meeting Notes"? This cannot be undone.');
  await page
    .getByRole("dialog", { name: "Delete Summary" })
    .getByRole("button", { name: "Delete", exact: true })
    .click();
  await seeText(page, "No summaries yet");
  await until(async () => !(await row("note_summaries", summary.id)), "the summary row to go");
});

test("a note is retranscribed and its recording plays through a signed address with byte ranges", async () => {
  const noteId = await seedNote(
    {
      title: "Interview",
      status: "ready",
      transcript: "old words",
      transcript_json: { utterances: [{ speaker: "A", start: 1, text: "old words" }] },
    },
    { audio: true },
  );
  const { page } = await openNote(noteId);

  await tab(page, "Capture").click();
  await page.getByRole("button", { name: "Play" }).click();
  const played = await until(
    () => page.evaluate(() => document.querySelector("audio")?.currentTime ?? 0).then((t) => (t > 1 ? t : 0)),
    "the recording to play past one second",
  );
  assert.ok(played > 1);
  const src = await page.evaluate(() => document.querySelector("audio").src);
  assert.match(src, /\/storage\/v1\/object\/sign\/audio\/.+\/recording\.ogg\?token=/);
  const reads = (await suite.backend.requests()).filter(
    (r) => r.method === "GET" && r.path.startsWith("/storage/v1/object/sign/audio/"),
  );
  assert.ok(
    reads.some((r) => r.status === 206),
    `range answers: ${JSON.stringify(reads.map((r) => r.status))}`,
  );

  await scriptFunction({
    function: "process-note",
    noteId,
    transcript: [{ speaker: "A", start: 1, text: "new words" }],
  });
  await (await menuEntry(page, "Retranscribe")).click();
  await seeText(page, "Retranscribe this note?");
  await page.getByRole("button", { name: "Retranscribe", exact: true }).click();
  await seeText(page, "new words");
  const [call] = await requests("POST", "/functions/v1/process-note");
  assert.deepEqual(call.body, { noteId, force_retranscribe: true });
});

test("retranscription is not offered for a merged note or a note without its audio", async () => {
  const merged = await seedNote({
    title: "Merged",
    status: "ready",
    audio_file_ids: [crypto.randomUUID(), crypto.randomUUID()],
  });
  const { page } = await openNote(merged);
  await page.getByRole("button", { name: "Note menu" }).click();
  await page.getByRole("menuitem", { name: "Delete Note" }).waitFor();
  assert.equal(await page.getByRole("menuitem", { name: "Retranscribe" }).count(), 0);
  assert.equal(await page.getByRole("menuitem", { name: "Delete Audio" }).count(), 0);
  assert.equal(await page.getByRole("menuitem", { name: "Share with Team" }).count(), 1);
});

test("Delete Audio keeps a recording another note still plays, on the merged note and on the one it was merged from", async () => {
  const firstId = await seedNote({ title: "Part one", status: "ready" }, { audio: true });
  const secondId = await seedNote({ title: "Part two", status: "ready" }, { audio: true });
  const merge = await suite.backend.call("POST", "/functions/v1/merge-notes", {
    token: user.session.access_token,
    body: { noteIds: [firstId, secondId] },
  });
  assert.equal(merge.status, 200, JSON.stringify(merge.body));
  const merged = (await suite.backend.table("notes")).find((n) => n.id !== firstId && n.id !== secondId);
  const [first, second] = merged.audio_file_ids;
  const pathOf = new Map((await suite.backend.table("audio_files")).map((f) => [f.id, f.storage_path]));
  const objects = async () =>
    (await (await fetch(`${suite.backend.url}/__test/storage/objects?bucket=audio`)).json()).map((o) => o.name).sort();
  const both = [pathOf.get(first), pathOf.get(second)].sort();

  const { page } = await openNote(firstId);
  const show = async (noteId) => {
    if (pathname(page) !== `/notes/${noteId}`) await page.goto(`${suite.appUrl}/notes/${noteId}`);
    await tab(page, "Capture").click();
  };
  const plays = async () => {
    await page.getByRole("button", { name: "Play" }).click();
    await until(
      () => page.evaluate(() => (document.querySelector("audio")?.currentTime ?? 0) > 0.5),
      "the recording to play",
    );
  };
  const deleteAudio = async () => {
    await (await menuEntry(page, "Delete Audio")).click();
    await page.getByRole("dialog", { name: "Delete Audio" }).getByRole("button", { name: "Delete Audio" }).click();
    await seeText(page, "Audio file has been deleted");
    assert.equal(await page.locator("audio").count(), 0);
  };

  // The original gives its recording up; the merged note keeps it, record and object.
  await show(firstId);
  await plays();
  await deleteAudio();
  assert.deepEqual(await objects(), both);
  assert.equal((await row("audio_files", first)).audio_deleted, false);
  const original = await row("notes", firstId);
  assert.notEqual(original.audio_file_id, first);
  assert.ok(!original.audio_file_ids.includes(first));
  assert.equal((await row("audio_files", original.audio_file_id)).audio_deleted, true);
  await page.reload();
  await show(firstId);
  await seeText(page, "Audio file has been deleted");

  // Deleting that note later leaves the recording it no longer used.
  await (await menuEntry(page, "Delete Note")).click();
  await page.getByRole("dialog", { name: "Delete Note" }).getByRole("button", { name: "Delete", exact: true }).click();
  await until(() => pathname(page) === "/", "the feed");
  assert.deepEqual(await objects(), both);

  // The merged note plays both; its Delete Audio removes the recording no note uses any more and keeps the other's.
  await show(merged.id);
  await seeText(page, "Merged from 2 recordings");
  await plays();
  await deleteAudio();
  await until(
    async () => JSON.stringify(await objects()) === JSON.stringify([pathOf.get(second)]),
    "only the second recording left",
  );
  assert.equal((await row("audio_files", second)).audio_deleted, false);

  await show(secondId);
  await plays();
});

test("a note that could not be read is not taken for a missing one: the page says so and opens on the retry", async () => {
  const noteId = await seedNote({ title: "Read later", status: "ready" });
  const { page } = await suite.open();
  await signInThroughUi(page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(page, EMAIL);
  const noteReads = /\/rest\/v1\/notes\?/;
  await page.route(noteReads, (route) => route.abort("internetdisconnected"));
  await page.goto(`${suite.appUrl}/notes/${noteId}`);
  await seeUnreachable(page);
  assert.equal(await page.getByText("This note could not be opened").count(), 0);
  await page.unroute(noteReads);
  await page.getByRole("button", { name: "Try again" }).click();
  await page.locator(".note-title", { hasText: "Read later" }).waitFor({ timeout: TIMEOUT });
});

test("speakers are named for one utterance or for all of theirs", async () => {
  const noteId = await seedNote({ title: "Sync", status: "ready", transcript: "t", transcript_json: { utterances } });
  await suite.backend.seed({
    rows: { speaker_profiles: [{ user_id: user.id, display_name: "Ada Lovelace", match_count: 3 }] },
  });
  const { page } = await openNote(noteId);
  await tab(page, "Capture").click();

  await page.locator(".transcript-speaker").first().click();
  const dialog = page.getByRole("dialog", { name: "Name this speaker" });
  await dialog.getByRole("button", { name: /Ada Lovelace/ }).click();
  assert.equal(await dialog.getByRole("textbox").inputValue(), "Ada Lovelace");
  await dialog.getByRole("button", { name: "Save" }).click();
  const names = () => page.locator(".transcript-speaker").allTextContents();
  await until(async () => (await names()).join() === "Ada Lovelace,B,Ada Lovelace", "both of A's utterances renamed");

  await page.locator(".transcript-speaker").nth(1).click();
  await dialog.getByText("Apply to this segment").click();
  await dialog.getByRole("textbox").fill("  Bea  ");
  await dialog.getByRole("textbox").press("Enter");
  await until(async () => (await names()).join() === "Ada Lovelace,Bea,Ada Lovelace", "B's one utterance renamed");
  await until(
    async () =>
      JSON.stringify((await row("notes", noteId)).speaker_labels) ===
      JSON.stringify({ A: "Ada Lovelace", B__1: "Bea" }),
    "the names stored",
  );
  const named = await requests("POST", "/functions/v1/speakers");
  assert.deepEqual(
    named.map((r) => r.body),
    [{ note_id: noteId, raw_label: "A", display_name: "Ada Lovelace" }],
  );
});

test("hostile markdown in a summary renders as inert text; an allowed link opens through the shell's opener", async () => {
  const hostile = [
    "<script>window.__pwned = 'script'</script>",
    '<img src="x" onerror="window.__pwned = \'img\'">',
    "[click me](javascript:window.__pwned='link')",
    "[docs](https://example.com/docs)",
  ].join("\n");
  const noteId = await seedNote(
    { title: "Hostile", status: "ready" },
    { summaries: [{ title: "Injected", content: hostile }] },
  );
  const { page } = await openNote(noteId);
  const body = page.locator(".summary-content");
  await body.waitFor();
  assert.equal(await body.locator("script, img, [onerror]").count(), 0);
  assert.deepEqual(await body.locator("a").evaluateAll((links) => links.map((a) => a.getAttribute("href"))), [
    "https://example.com/docs",
  ]);
  await page.getByText("click me").click();
  assert.match(await body.innerText(), /<script>window.__pwned = 'script'<\/script>/);
  assert.match(await body.innerText(), /<img src="x" onerror=/);
  await page.getByRole("link", { name: "docs" }).click();
  await until(
    async () => (await shell.calls(page)).some((c) => c.command === "plugin:opener|open_url"),
    "the opener's call",
  );
  const opened = (await shell.calls(page))
    .filter((c) => c.command === "plugin:opener|open_url")
    .map((c) => c.payload.url);
  assert.deepEqual(opened, ["https://example.com/docs"]);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.equal(pathname(page), `/notes/${noteId}`);
});

test("the Templates screen finds by category, creates a template once, stars a built-in one and deletes its own", async () => {
  const browser = await suite.open();
  const { page } = browser;
  await signInThroughUi(page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(page, EMAIL);
  await page.goto(`${suite.appUrl}/templates`);
  await seeText(page, "Manage summary templates for processing your notes");
  const card = (name) => page.locator(".template-card", { has: page.locator(".template-row-name", { hasText: name }) });
  const tabCount = async (name) =>
    Number(
      await page
        .getByRole("tab", { name: new RegExp(`^${name}`) })
        .locator(".tab-count")
        .textContent(),
    );
  await card("Sales Call").waitFor({ timeout: TIMEOUT });
  assert.equal(await tabCount("Recommended"), 4);

  // Only the categories the templates have are offered; a category's label is searchable.
  const categories = await page.getByRole("group", { name: "Categories" }).getByRole("button").allTextContents();
  assert.deepEqual(categories, ["All", "General", "Meeting", "Sales", "Leadership"]);
  await page.getByPlaceholder("Search templates...").fill("leader");
  await until(async () => (await page.locator(".template-card").count()) === 1, "the search to leave one card");
  await card("One-on-One").waitFor();
  await page.getByPlaceholder("Search templates...").fill("");

  await page.getByRole("button", { name: "New Template" }).first().click();
  await page.getByPlaceholder("e.g. User Interview, Sprint Retro...").fill("  Retro  ");
  await page.getByPlaceholder("Overview of the meeting and goals for it...").fill("   ");
  await page.getByPlaceholder("Section title").fill("   ");
  await page.getByRole("button", { name: "Create", exact: true }).click();
  // A template whose sections all lack a title is stored without sections: the backend adapts its structure.
  await seeText(page, "Adaptive template — Nemba will choose the best structure based on the recording content.");
  const [created] = (await suite.backend.table("summary_templates")).filter((t) => t.user_id === user.id);
  assert.deepEqual(
    { name: created.name, category: created.category, context: created.context, sections: created.sections },
    {
      name: "Retro",
      category: "general",
      context: null,
      sections: [],
    },
  );
  await page.getByRole("dialog", { name: "Retro" }).getByRole("button", { name: "Close" }).click();

  // The feed reports the insert too; a later row arriving through it shows the first was not listed twice.
  await suite.backend.seed({
    rows: { summary_templates: [{ user_id: user.id, name: "Standup", category: "meeting", sections: [] }] },
  });
  await page.getByRole("tab", { name: /^My Templates/ }).click();
  await card("Standup").waitFor({ timeout: TIMEOUT });
  assert.equal(await card("Retro").count(), 1);
  assert.equal(await tabCount("My Templates"), 2);

  await page.getByRole("tab", { name: /^Recommended/ }).click();
  await card("Sales Call").getByRole("button", { name: "Star", exact: true }).click();
  await card("Sales Call").getByRole("button", { name: "Unstar" }).waitFor();
  await until(async () => {
    const [prefs] = (await suite.backend.table("user_template_prefs")).filter((p) => p.user_id === user.id);
    return JSON.stringify(prefs?.starred_template_ids) === JSON.stringify(["00000000-0000-4000-8000-000000000004"]);
  }, "the star stored");
  // A starred built-in template stays under Recommended only; a starred own one is listed there too.
  await page.getByRole("tab", { name: /^My Templates/ }).click();
  assert.equal(await card("Sales Call").count(), 0);
  await card("Retro").getByRole("button", { name: "Star", exact: true }).click();
  await card("Retro").getByRole("button", { name: "Unstar" }).waitFor();
  assert.deepEqual([await tabCount("Recommended"), await tabCount("My Templates")], [5, 2]);

  await card("Retro").getByRole("button", { name: "Delete" }).click();
  await seeText(page, 'Delete "Retro"? This cannot be undone.');
  await page
    .getByRole("dialog", { name: "Delete Template" })
    .getByRole("button", { name: "Delete", exact: true })
    .click();
  await until(async () => (await card("Retro").count()) === 0, "the card to go");
  await until(async () => !(await row("summary_templates", created.id)), "the template row to go");
});
