// The assistant's "chat" stream and the rows it stores, the model catalogue,
// and who may continue a conversation.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { NO_ASSISTANT_ANSWER } from "../src/functions/chat.js";
import { base, call, KEY, script, seedUsers, useBackend } from "./harness.js";

useBackend();

let ada;
let bob;
const rows = async (table) => (await call("GET", `/__test/tables/${table}`)).body;

/** POSTs a question the way the page does (session only, no public key); returns the status, the raw writes and the events. */
async function ask(body, user = ada) {
  const response = await fetch(`${base}/functions/v1/chat`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      Accept: "text/event-stream",
      ...(user ? { Authorization: `Bearer ${user.session.access_token}` } : {}),
    },
    body: JSON.stringify(body),
  });
  const writes = [];
  for await (const chunk of response.body) writes.push(Buffer.from(chunk));
  const text = Buffer.concat(writes).toString("utf8");
  const events = text
    .split(/\r?\n\r?\n/)
    .filter(Boolean)
    .map((block) => {
      const lines = block.split(/\r?\n/);
      const name = lines
        .find((line) => line.startsWith("event:"))
        .slice(6)
        .trim();
      return { name, data: JSON.parse(lines.find((line) => line.startsWith("data:")).slice(5)) };
    });
  return { status: response.status, type: response.headers.get("content-type"), writes, text, events };
}

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
});

test("the catalogue is restored on reset and readable by signed-in callers only, enabled models first by sort order", async () => {
  const signedIn = await call("GET", "/rest/v1/llm_models?select=id,use_cases&enabled=eq.true&order=sort_order.asc", {
    token: ada.session.access_token,
  });
  assert.equal(signedIn.status, 200);
  assert.deepEqual(
    signedIn.body.map((model) => model.id),
    ["nemba-swift", "nemba-thorough", "nemba-scribe"],
  );
  const anonymous = await call("GET", "/rest/v1/llm_models?select=id");
  assert.ok(
    anonymous.status === 401 || (anonymous.status === 200 && anonymous.body.length === 0),
    `anon read answered ${anonymous.status}`,
  );
});

describe("chat", () => {
  test("without a script: meta, the one sentence, done; the question and answer are stored and the chat is idle", async () => {
    const answer = await ask({ message: "What did we decide on Monday about the launch and the budget?" });
    assert.equal(answer.status, 200);
    assert.match(answer.type, /^text\/event-stream/);
    assert.deepEqual(
      answer.events.map((event) => event.name),
      ["meta", "delta", "done"],
    );
    const [meta, delta] = answer.events.map((event) => event.data);
    assert.equal(meta.title, "What did we decide on Monday about the launch and");
    assert.deepEqual(meta.model, { id: "nemba-swift", provider: "Local" });
    assert.equal(delta.text, NO_ASSISTANT_ANSWER);

    const [chat] = await rows("chats");
    assert.deepEqual(
      [chat.id, chat.user_id, chat.status, chat.model_id, chat.title],
      [meta.chatId, ada.id, "idle", "nemba-swift", meta.title],
    );
    const messages = (await rows("chat_messages")).sort((a, b) => a.created_at.localeCompare(b.created_at));
    assert.deepEqual(
      messages.map((m) => [m.chat_id, m.role, m.status, m.content]),
      [
        [meta.chatId, "user", "complete", "What did we decide on Monday about the launch and the budget?"],
        [meta.chatId, "assistant", "complete", NO_ASSISTANT_ANSWER],
      ],
    );
    assert.equal(messages[1].id, meta.messageId);
  });

  test("a scripted answer streams its pieces in order, written in small pieces in CRLF form, continuing the chat", async () => {
    const first = await ask({ message: "Hello", modelId: "nemba-thorough" });
    const chatId = first.events[0].data.chatId;
    await script({
      function: "chat",
      deltas: ["Grüße ", "aus ", "Zürich ☕"],
      lineEnd: "\r\n",
      chunkBytes: 7,
      delayMs: 10,
    });
    const answer = await ask({ chatId, message: "Again" });
    assert.ok(answer.writes.length > 1, "the answer came in several writes");
    assert.match(answer.text, /\r\n\r\n/);
    assert.deepEqual(
      answer.events.map((event) => [event.name, event.data.text]),
      [
        ["meta", undefined],
        ["delta", "Grüße "],
        ["delta", "aus "],
        ["delta", "Zürich ☕"],
        ["done", undefined],
      ],
    );
    const meta = answer.events[0].data;
    assert.equal(meta.chatId, chatId);
    assert.equal(meta.title, undefined, "a continued chat gets no new title");
    const stored = (await rows("chat_messages")).find((m) => m.id === meta.messageId);
    assert.deepEqual([stored.content, stored.status], ["Grüße aus Zürich ☕", "complete"]);
    assert.equal((await rows("chats")).length, 1);
  });

  test("a scripted error ends with an error event and stores the answer so far as failed", async () => {
    await script({ function: "chat", deltas: ["Half an "], error: "The model went away" });
    const answer = await ask({ message: "Tell me everything" });
    assert.deepEqual(
      answer.events.map((event) => event.name),
      ["meta", "delta", "error"],
    );
    assert.deepEqual(answer.events[2].data, { message: "The model went away" });
    const stored = (await rows("chat_messages")).find((m) => m.id === answer.events[0].data.messageId);
    assert.deepEqual([stored.content, stored.status], ["Half an ", "error"]);
    assert.equal((await rows("chats"))[0].status, "idle");
  });

  test("refusals: no session, another user's chat, a label or note the caller may not use, an unknown model, no message", async () => {
    const adas = (await ask({ message: "Mine" })).events[0].data.chatId;
    const noSession = await fetch(`${base}/functions/v1/chat`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"message":"hi"}',
    });
    assert.equal(noSession.status, 401);
    const keyOnly = await call("POST", "/functions/v1/chat", { body: { message: "hi" } });
    assert.equal(keyOnly.status, 401);
    assert.equal(
      (
        await call("POST", "/functions/v1/chat", {
          headers: { Authorization: "Bearer forged" },
          body: { message: "hi" },
        })
      ).status,
      401,
    );

    const { body: seeded } = await call("POST", "/__test/seed", {
      body: {
        rows: { labels: [{ user_id: ada.id, name: "Ada's" }], notes: [{ user_id: ada.id, title: "Ada's note" }] },
      },
    });
    assert.ok(seeded);
    const adasLabel = (await rows("labels"))[0].id;
    const adasNote = (await rows("notes"))[0].id;
    const cases = [
      [{ chatId: adas, message: "Let me in" }, 404, "Chat not found"],
      [{ labelId: adasLabel, message: "Label" }, 404, "Label not found"],
      [{ noteIds: [adasNote], message: "Note" }, 404, "Note not found"],
      [{ modelId: "nemba-retired", message: "Old model" }, 400, "Unknown model"],
      [{ message: "  " }, 400, "message is required"],
    ];
    for (const [body, status, error] of cases) {
      const refused = await call("POST", "/functions/v1/chat", {
        token: bob.session.access_token,
        headers: { apikey: KEY },
        body,
      });
      assert.deepEqual([refused.status, refused.body], [status, { error }], JSON.stringify(body));
    }
    const messages = await rows("chat_messages");
    assert.equal(messages.length, 2, "nothing was stored for a refused question");
    assert.ok(messages.every((m) => m.chat_id === adas));
  });

  test("row rules: each user reads and deletes only their own chats, and deleting a chat takes its messages", async () => {
    const chatId = (await ask({ message: "Private" })).events[0].data.chatId;
    const asBob = { token: bob.session.access_token };
    assert.deepEqual((await call("GET", "/rest/v1/chats?select=id", asBob)).body, []);
    assert.deepEqual((await call("GET", "/rest/v1/chat_messages?select=id", asBob)).body, []);
    await call("DELETE", `/rest/v1/chats?id=eq.${chatId}`, asBob);
    assert.equal((await rows("chats")).length, 1);
    const asAda = { token: ada.session.access_token };
    assert.equal((await call("GET", "/rest/v1/chats?select=*,notes(title)", asAda)).body.length, 1);
    assert.equal((await call("DELETE", `/rest/v1/chats?id=eq.${chatId}`, asAda)).status, 204);
    assert.deepEqual([(await rows("chats")).length, (await rows("chat_messages")).length], [0, 0]);
  });
});
