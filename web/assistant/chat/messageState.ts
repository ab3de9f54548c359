// How the open conversation's messages change: the local question, the
// answer stream's events, realtime inserts and retries. Pure functions over
// the list, so that the screen only decides when each applies.
import type { ChatMessage } from "./types";

export const TEMP_PREFIX = "temp-";
const isLocal = (message: ChatMessage) => message.id.startsWith(TEMP_PREFIX);

/** A question written here before the backend knows it. */
export function localQuestion(text: string, chatId: string | null, now = new Date()): ChatMessage {
  return {
    id: `${TEMP_PREFIX}user-${now.getTime()}`,
    chat_id: chatId ?? "",
    role: "user",
    content: text,
    created_at: now.toISOString(),
    status: "complete",
    model_id: null,
    provider: null,
    metadata: {},
    usage: {},
  };
}

export interface MetaEvent {
  chatId: string;
  messageId: string;
  model: { id: string; provider: string | null };
}

/** "meta": the question joins the conversation and an empty answer follows it (once, even when realtime listed it first). */
export function applyMeta(
  messages: ChatMessage[],
  questionId: string,
  meta: MetaEvent,
  now = new Date(),
): ChatMessage[] {
  const next = messages.map((m) => (m.id === questionId ? { ...m, chat_id: meta.chatId } : m));
  if (next.some((m) => m.id === meta.messageId))
    return next.map((m) => (m.id === meta.messageId ? { ...m, status: "streaming" } : m));
  return [
    ...next,
    {
      id: meta.messageId,
      chat_id: meta.chatId,
      role: "assistant",
      content: "",
      created_at: now.toISOString(),
      status: "streaming",
      model_id: meta.model?.id ?? null,
      provider: meta.model?.provider ?? null,
      metadata: {},
      usage: {},
    },
  ];
}

const patch = (messages: ChatMessage[], id: string, change: Partial<ChatMessage>) =>
  messages.map((m) => (m.id === id ? { ...m, ...change } : m));

/** The answer's text so far ("delta"), its full text ("done") or what it had when it failed ("error"). */
export const setAnswer = (messages: ChatMessage[], answerId: string, content: string, status: ChatMessage["status"]) =>
  patch(messages, answerId, { content, status });

/** A question that never reached the backend. */
export const failQuestion = (messages: ChatMessage[], questionId: string, error: string) =>
  patch(messages, questionId, { status: "error", metadata: { error } });

/** A failed question sent again: a new local id, complete, created now, no error. */
export function resendQuestion(
  messages: ChatMessage[],
  questionId: string,
  now = new Date(),
): { messages: ChatMessage[]; id: string } {
  const id = `${TEMP_PREFIX}user-${now.getTime()}`;
  return {
    messages: patch(messages, questionId, { id, status: "complete", created_at: now.toISOString(), metadata: {} }),
    id,
  };
}

/** The text of the nearest question before the answer; null when there is none. */
export function questionBefore(messages: ChatMessage[], answerId: string): string | null {
  const at = messages.findIndex((m) => m.id === answerId);
  for (let i = at - 1; i >= 0; i--) if (messages[i].role === "user") return messages[i].content;
  return null;
}

/**
 * A row the realtime feed inserted. A question already shown locally is
 * not repeated; an answer takes the place of a local one of the same text.
 * Returns null when the list stays as it is.
 */
export function applyInsert(messages: ChatMessage[], row: ChatMessage): ChatMessage[] | null {
  if (messages.some((m) => m.id === row.id)) return null;
  const twin = messages.findIndex((m) => isLocal(m) && m.role === row.role && m.content === row.content);
  if (row.role === "user") return twin >= 0 ? null : [...messages, row];
  if (twin >= 0) return messages.map((m, i) => (i === twin ? row : m));
  return [...messages, row];
}
