import { describe, expect, test } from "vitest";
import {
  applyInsert,
  applyMeta,
  failQuestion,
  localQuestion,
  questionBefore,
  resendQuestion,
  setAnswer,
} from "./messageState";
import type { ChatMessage } from "./types";

const at = new Date("2026-03-01T10:00:00Z");
const row = (
  id: string,
  role: ChatMessage["role"],
  content: string,
  extra: Partial<ChatMessage> = {},
): ChatMessage => ({
  ...localQuestion(content, "chat-1", at),
  id,
  role,
  ...extra,
});
const meta = { chatId: "chat-1", messageId: "a1", model: { id: "nemba-swift", provider: "local" } };

describe("the answer stream's events", () => {
  test("meta joins the local question to the chat and appends one streaming answer, even when realtime listed it first", () => {
    const question = localQuestion("Why?", null, at);
    const afterMeta = applyMeta([question], question.id, meta, at);
    expect(afterMeta.map((m) => [m.id, m.chat_id, m.role, m.status])).toEqual([
      [question.id, "chat-1", "user", "complete"],
      ["a1", "chat-1", "assistant", "streaming"],
    ]);
    expect(afterMeta[1]).toMatchObject({ content: "", model_id: "nemba-swift", provider: "local" });

    const listedByRealtime = [question, row("a1", "assistant", "", { status: "streaming" })];
    expect(applyMeta(listedByRealtime, question.id, meta, at).filter((m) => m.id === "a1")).toHaveLength(1);
  });

  test.each([
    ["delta", "Half", "streaming"],
    ["done", "Half and whole", "complete"],
    ["error after text", "Half", "error"],
  ] as const)("%s sets the answer's text and status", (_, content, status) => {
    const list = [row("q", "user", "Why?"), row("a1", "assistant", "", { status: "streaming" })];
    const next = setAnswer(list, "a1", content, status);
    expect(next[1]).toMatchObject({ content, status });
    expect(next[0]).toBe(list[0]);
  });

  test("an error before meta marks the question with the message; resending gives it a new id and clears it", () => {
    const question = localQuestion("Why?", "chat-1", at);
    const failed = failQuestion([question], question.id, "Not authenticated");
    expect(failed[0]).toMatchObject({ status: "error", metadata: { error: "Not authenticated" } });
    const later = new Date(at.getTime() + 5000);
    const { messages, id } = resendQuestion(failed, question.id, later);
    expect(id).toBe(`temp-user-${later.getTime()}`);
    expect(messages[0]).toMatchObject({
      id,
      status: "complete",
      metadata: {},
      created_at: later.toISOString(),
      content: "Why?",
    });
  });
});

describe("realtime inserts", () => {
  const local = localQuestion("What did we decide?", "chat-1", at);
  test.each([
    ["a row already listed", [row("x", "user", "Hi")], row("x", "user", "Hi"), null],
    ["the user's own question, shown locally", [local], row("q1", "user", "What did we decide?"), null],
    ["a question from elsewhere", [local], row("q2", "user", "Another"), [local.id, "q2"]],
    [
      "an answer of a local answer's text replaces it",
      [local, row("temp-a", "assistant", "Yes")],
      row("a9", "assistant", "Yes"),
      [local.id, "a9"],
    ],
    [
      "an answer of another text is appended",
      [local, row("temp-a", "assistant", "Yes")],
      row("a9", "assistant", ""),
      [local.id, "temp-a", "a9"],
    ],
  ])("%s", (_, list, inserted, ids) => {
    const next = applyInsert(list, inserted);
    expect(next === null ? null : next.map((m) => m.id)).toEqual(ids);
  });
});

test.each([
  ["the nearest question before the answer", ["q1:user", "a1:assistant", "q2:user", "a2:assistant"], "a2", "q2"],
  ["an answer that is the first message", ["a1:assistant", "q1:user"], "a1", null],
  ["an answer after answers only", ["a0:assistant", "a1:assistant"], "a1", null],
])("retrying an answer asks %s", (_, shape, answerId, expected) => {
  const list = shape.map((entry) => {
    const [id, role] = entry.split(":");
    return row(id, role as ChatMessage["role"], id);
  });
  expect(questionBefore(list, answerId)).toBe(expected);
});
