// How the listed conversations change: further pages, the conversation a
// new question created, and what the answer stream and the status feed say
// of a conversation. Pure functions over the list, as messageState.ts is for
// the messages.
import type { ChatMeta } from "../stream/streamChat";
import type { ChatRow } from "./types";

const TITLE_CHARS = 50;

/** A further page; a conversation listed already (it moved up meanwhile) stays where it is. */
export const appendPage = (list: ChatRow[], rows: ChatRow[]) => [
  ...list,
  ...rows.filter((row) => !list.some((chat) => chat.id === row.id)),
];

/** The conversation a new question's answer created, at the top and "processing" until the answer is done. */
export function withCreated(
  list: ChatRow[],
  meta: ChatMeta,
  question: string,
  userId: string,
  labelId: string | null,
  now = new Date(),
): ChatRow[] {
  const created: ChatRow = {
    id: meta.chatId,
    user_id: userId,
    title: meta.title || question.slice(0, TITLE_CHARS),
    note_id: null,
    note_ids: null,
    label_id: labelId,
    status: "processing",
    model_id: meta.model?.id ?? null,
    created_at: now.toISOString(),
    updated_at: now.toISOString(),
    notes: null,
  };
  return [created, ...list.filter((chat) => chat.id !== meta.chatId)];
}

export const retitle = (list: ChatRow[], chatId: string, title: string) =>
  list.map((chat) => (chat.id === chatId ? { ...chat, title } : chat));

/** The new columns of a "chats" update; the embedded note title is not among them and stays. */
export const mergeUpdate = (list: ChatRow[], chatId: string, row: Partial<ChatRow>) =>
  list.map((chat) => (chat.id === chatId ? { ...chat, ...row, notes: chat.notes } : chat));

/** An answer is done: every conversation still "processing" is "idle" (the same list when none was). */
export const settleProcessing = (list: ChatRow[]) =>
  list.some((chat) => chat.status === "processing")
    ? list.map((chat) => (chat.status === "processing" ? { ...chat, status: "idle" } : chat))
    : list;
