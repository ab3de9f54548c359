// "Ask Nemba" in Chromium against the local backend: an answer streamed in
// scripted pieces grows and ends complete, failed answers and questions are
// retried, a retired model goes as Auto, a conversation is kept across a
// reload with its note context, and deleting it leaves no rows behind.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { test } from "node:test";
import { NO_ASSISTANT_ANSWER } from "../../../tools/local-backend/src/functions/chat.js";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { seeText, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let me;
const EMAIL = "chat@example.test";
const PASSWORD = "chat-pass";

const suite = oneUserSuite({ email: EMAIL, password: PASSWORD, session: true }, (user) => (me = user));

/** What the next call of "chat" answers (see the local backend's scripts). */
async function scriptChat(script) {
  await suite.backend.script({ function: "chat", ...script });
}

const chatRequests = async () =>
  (await suite.backend.requests()).filter((r) => r.method === "POST" && r.path === "/functions/v1/chat");

async function openChat(path = "/chat") {
  const browser = await suite.open();
  const { page } = browser;
  await signInThroughUi(page, suite.appUrl, EMAIL, PASSWORD);
  await waitForLayout(page, EMAIL);
  await page.goto(`${suite.appUrl}${path}`);
  await page.getByRole("heading", { name: "Ask Nemba" }).waitFor({ timeout: TIMEOUT });
  return browser;
}

async function ask(page, text) {
  const field = page.locator("textarea.chat-input");
  await field.fill(text);
  await field.press("Enter");
}

const answers = (page) => page.locator(".chat-message.answer:not(.thinking)");
const answerText = (page, index) => answers(page).nth(index).locator(".chat-answer-text");

test("an answer streamed in small pieces grows in place and ends complete, with its copy buttons", async () => {
  const pieces = ["The launch ", "moves to ", "**Friday**, ", "after the design review — ", "confirmed by Ana."];
  const full = "The launch moves to Friday, after the design review — confirmed by Ana.";
  await scriptChat({ deltas: pieces, chunkBytes: 12, delayMs: 100 });
  const { page, console: lines } = await openChat();

  await ask(page, "When is the launch?");
  await page.locator(".chat-message.question", { hasText: "When is the launch?" }).waitFor();
  // Seen part-way: a proper, non-empty beginning of the answer.
  const partial = await until(async () => {
    if ((await answers(page).count()) === 0) return null;
    const text = (await answerText(page, 0).innerText()).trim();
    return text.length > 0 && text.length < full.length - 5 ? text : null;
  }, "a part of the answer");
  assert.ok(full.startsWith(partial.replace(/\*/g, "")), `"${partial}" begins the answer`);

  await page.getByRole("button", { name: "Copy", exact: true }).waitFor({ timeout: TIMEOUT });
  assert.equal((await answerText(page, 0).innerText()).trim(), full);
  assert.equal(await answerText(page, 0).locator("strong").textContent(), "Friday");
  assert.equal(await page.locator(".streaming-caret").count(), 0);
  await page.getByRole("button", { name: "Copy formatted" }).waitFor();
  await seeText(page, "When is the launch?");
  await page.getByRole("button", { name: "Copy", exact: true }).click();
  await page.getByRole("button", { name: "Copied", exact: true }).waitFor();
  assert.equal(
    await page.getByRole("button", { name: "Copy formatted" }).count(),
    1,
    "only the button pressed reads Copied",
  );

  // The new conversation heads the history with the stream's title, and is idle.
  await page.getByRole("button", { name: "Chat history" }).click();
  const row = page.locator(".chat-drawer-row", { hasText: "When is the launch?" });
  await row.waitFor();
  await until(async () => (await row.getByLabel("Answering").count()) === 0, "the conversation to be idle");

  const [request] = await chatRequests();
  assert.deepEqual(request.body, { message: "When is the launch?" });
  const token = me.session.access_token;
  assert.ok(!lines.some((line) => line.includes(token)), "no console line carries the access token");
  const stored = await suite.backend.table("chat_messages");
  assert.deepEqual(stored.map((m) => [m.role, m.status, m.content]).sort(), [
    ["assistant", "complete", pieces.join("")],
    ["user", "complete", "When is the launch?"],
  ]);
});

test("a failed answer keeps its text and Retry asks again in the same conversation; a question that never reached the backend is retried too", async () => {
  await scriptChat({ deltas: ["Half an ans"], error: "Model overloaded" });
  const { page } = await openChat();
  await page.locator(".model-picker-button").click();
  await page
    .getByRole("dialog", { name: "Choose model" })
    .getByRole("button", { name: /^Thorough/ })
    .click();

  await ask(page, "What changed in the budget?");
  await seeText(page, "Couldn't generate a response.");
  assert.equal((await answerText(page, 0).innerText()).trim(), "Half an ans");
  assert.equal(await page.getByRole("button", { name: "Copy", exact: true }).count(), 0);

  await scriptChat({ deltas: ["The budget grew by ", "ten percent."] });
  await page.getByRole("button", { name: "Retry" }).click();
  await until(
    async () =>
      (await answers(page).count()) === 2 &&
      (await answerText(page, 1).innerText()).trim() === "The budget grew by ten percent.",
    "the second answer",
  );
  await page.getByRole("button", { name: "Copy", exact: true }).waitFor();

  const [first, second] = await chatRequests();
  const [chat] = await suite.backend.table("chats");
  assert.equal(first.body.chatId, undefined);
  assert.equal(first.body.modelId, "nemba-thorough");
  assert.deepEqual(second.body, { chatId: chat.id, message: "What changed in the budget?", modelId: "nemba-thorough" });
  const stored = await suite.backend.table("chat_messages");
  assert.deepEqual(stored.map((m) => `${m.role}:${m.status}`).sort(), [
    "assistant:complete",
    "assistant:error",
    "user:complete",
    "user:complete",
  ]);

  // Refused before any answer began: the question itself is marked and sent again.
  await scriptChat({ status: 503, body: "busy" });
  await ask(page, "And the timeline?");
  const failed = page.locator(".chat-message.question", { hasText: "And the timeline?" });
  await failed.getByText("Couldn't send.").waitFor({ timeout: TIMEOUT });
  await failed.getByRole("button", { name: "Retry" }).click();
  await until(
    async () =>
      (await answers(page).count()) === 3 && (await answerText(page, 2).innerText()).trim() === NO_ASSISTANT_ANSWER,
    "the answer after the resend",
  );
  assert.equal(await page.getByText("Couldn't send.").count(), 0);
  assert.equal(await page.locator(".chat-message.question", { hasText: "And the timeline?" }).count(), 1);
});

test("a stored model the catalogue no longer lists shows as Auto, goes as Auto and is answered; the stored choice stays", async () => {
  await suite.backend.seed({ rows: { user_settings: [{ user_id: me.id, chat_model: "nemba-retired" }] } });
  const { page } = await openChat();
  await until(
    async () => (await page.locator(".model-picker-button").innerText()).trim() === "Auto",
    "the picker showing Auto",
  );
  await ask(page, "What is left to do?");
  await until(
    async () =>
      (await answers(page).count()) === 1 && (await answerText(page, 0).innerText()).trim() === NO_ASSISTANT_ANSWER,
    "the answer",
  );
  assert.equal(await page.getByText("Couldn't send.").count(), 0);
  const [request] = await chatRequests();
  assert.deepEqual(request.body, { message: "What is left to do?" });
  const [settings] = await suite.backend.table("user_settings");
  assert.equal(settings.chat_model, "nemba-retired");
});

test("the recent-note chips leave archived notes out and tell untitled ones apart", async () => {
  const untitled = (minutesAgo, extra = {}) => ({
    id: randomUUID(),
    user_id: me.id,
    title: null,
    status: "ready",
    created_at: new Date(Date.now() - minutesAgo * 60_000).toISOString(),
    ...extra,
  });
  await suite.backend.seed({
    rows: { notes: [untitled(5), untitled(90), untitled(30, { archived_at: new Date().toISOString() })] },
  });
  const { page } = await openChat();
  const chips = page.locator(".chat-quick-chip .chip-text");
  await until(async () => (await chips.count()) === 2, "two recent-note chips");
  const texts = await chips.allTextContents();
  assert.equal(new Set(texts).size, 2, `distinct chips: ${texts.join(" | ")}`);
  assert.ok(texts.every((text) => text.startsWith("Untitled · ")));
});

test("a conversation about a note survives a reload and is deleted whole", async () => {
  const noteId = randomUUID();
  await suite.backend.seed({
    rows: { notes: [{ id: noteId, user_id: me.id, title: "Quarterly planning", status: "ready" }] },
  });
  const { page } = await openChat(`/chat?noteId=${noteId}`);
  // The note is the context and the query has left the address.
  await page.locator(".chat-context-bar", { hasText: "Quarterly planning" }).waitFor({ timeout: TIMEOUT });
  await until(() => new URL(page.url()).search === "", "the query to leave the address");

  await ask(page, "Who owns the roadmap?");
  await until(
    async () =>
      (await answers(page).count()) === 1 && (await answerText(page, 0).innerText()).trim() === NO_ASSISTANT_ANSWER,
    "the answer",
  );
  const [request] = await chatRequests();
  assert.deepEqual(request.body, { message: "Who owns the roadmap?", noteIds: [noteId] });

  await page.reload();
  await page.getByRole("heading", { name: "Ask Nemba" }).waitFor({ timeout: TIMEOUT });
  await page.getByRole("button", { name: "Chat history" }).click();
  await page.locator(".chat-drawer-row", { hasText: "Who owns the roadmap?" }).locator(".chat-drawer-open").click();
  await page.locator(".chat-message.question", { hasText: "Who owns the roadmap?" }).waitFor({ timeout: TIMEOUT });
  await until(async () => (await answerText(page, 0).innerText()).trim() === NO_ASSISTANT_ANSWER, "the stored answer");
  await page.locator(".chat-context-bar", { hasText: "Quarterly planning" }).waitFor({ timeout: TIMEOUT });

  await page.getByRole("button", { name: "Chat history" }).click();
  await page.getByRole("button", { name: "Delete Who owns the roadmap?" }).click();
  const dialog = page.getByRole("dialog", { name: "Delete Chat" });
  await dialog
    .getByText("Are you sure you want to delete this chat? All messages will be permanently removed.")
    .waitFor();
  await dialog.getByRole("button", { name: "Delete" }).click();
  await seeText(page, "No chats yet");
  // Back on the start view, and nothing left on the backend.
  await page
    .getByText("Start a conversation with AI about your notes. Get summaries, answers, and insights.")
    .waitFor();
  await until(async () => (await suite.backend.table("chats")).length === 0, "the chat row to go");
  assert.deepEqual(await suite.backend.table("chat_messages"), []);
  const deletes = (await suite.backend.requests()).filter((r) => r.method === "DELETE");
  assert.deepEqual(
    deletes.map((r) => r.path),
    ["/rest/v1/chats"],
  );
});

test("the history shows twenty conversations, newest first, and the next page when its end comes into view", async () => {
  const now = Date.now();
  const chats = Array.from({ length: 25 }, (_, i) => ({
    id: randomUUID(),
    user_id: me.id,
    title: `Conversation ${i + 1}`,
    status: "idle",
    created_at: new Date(now - (i + 1) * 60_000).toISOString(),
    updated_at: new Date(now - (i + 1) * 60_000).toISOString(),
  }));
  await suite.backend.seed({ rows: { chats } });
  const { page } = await openChat();
  await page.getByRole("button", { name: "Chat history" }).click();
  const names = page.locator(".chat-drawer-name");
  await until(async () => (await names.count()) === 20, "the first page");
  assert.deepEqual((await names.allTextContents()).slice(0, 2), ["Conversation 1", "Conversation 2"]);
  await page.locator(".chat-drawer-marker").scrollIntoViewIfNeeded();
  await until(async () => (await names.count()) === 25, "the second page");
  assert.equal(await names.nth(24).textContent(), "Conversation 25");
});
