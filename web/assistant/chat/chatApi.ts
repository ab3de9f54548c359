// The chat screen's one module that talks to the backend: its reads and its
// one write on "chats", "chat_messages", "notes", "note_shares" and
// "user_settings", and the keys of what the screen keeps in the server
// state's cache. The conversations, their messages and the deletion return
// `{ data, error }` (after a failed read the screen keeps what it showed);
// the other reads return an empty list or null on failure.
import { failedWith, type Result, succeeded, written } from "../../common/server/result";
import { readSettingsColumns } from "../../common/settings/userSettingsStore";
import { labelsService } from "../../notes";
import { getBackendClient } from "../../shell/backendClient";
import {
  type ChatMessage,
  type ChatRow,
  type ContextLabel,
  type ContextNote,
  PAGE_SIZE,
  type RecentNote,
} from "./types";

const db = () => getBackendClient();

export const chatKeys = {
  all: ["chat"] as const,
  note: (id: string | null) => [...chatKeys.all, "note", id] as const,
  pickerLists: (userId: string | undefined) => [...chatKeys.all, "picker-lists", userId ?? null] as const,
};

export interface ChatsPage {
  rows: ChatRow[];
  /** True when the page was full, so more may follow. */
  full: boolean;
}

/** Conversations from the given position, most recently updated first. */
export async function readChatsPage(from: number): Promise<Result<ChatsPage>> {
  const { data, error } = await db()
    .from("chats")
    .select("*, notes(title)")
    .order("updated_at", { ascending: false })
    .range(from, from + PAGE_SIZE - 1);
  if (error || !data) return failedWith(error ?? new Error("No chats answered"));
  return succeeded({ rows: data as ChatRow[], full: data.length === PAGE_SIZE });
}

/** The chat model of the user's settings row, or null when none is stored. */
export async function readChatModel(userId: string): Promise<string | null> {
  const { data, error } = await readSettingsColumns(userId, "chat_model");
  const model = error ? null : data?.chat_model;
  return typeof model === "string" && model !== "" ? model : null;
}

/** The user's five latest ready notes that are not archived. */
export async function readRecentNotes(userId: string): Promise<RecentNote[]> {
  const { data, error } = await db()
    .from("notes")
    .select("id, title, created_at")
    .eq("user_id", userId)
    .eq("status", "ready")
    .is("archived_at", null)
    .order("created_at", { ascending: false })
    .limit(5);
  return error || !data ? [] : (data as RecentNote[]);
}

/** Every label with its note count. */
export async function readLabelsWithCounts(): Promise<ContextLabel[]> {
  const { data: labels } = await labelsService.list();
  if (!labels) return [];
  const counts = await labelsService.noteCountsForLabels(labels.map((label) => label.id));
  return labels.map((label) => ({
    id: label.id,
    name: label.name,
    color: label.color,
    noteCount: counts.get(label.id) ?? 0,
  }));
}

export async function readNote(id: string): Promise<ContextNote | null> {
  const { data, error } = await db().from("notes").select("id, title").eq("id", id).limit(1).maybeSingle();
  return error || !data ? null : (data as ContextNote);
}

/** The conversation's messages, oldest first. */
export async function readMessages(chatId: string): Promise<Result<ChatMessage[]>> {
  const { data, error } = await db()
    .from("chat_messages")
    .select("*")
    .eq("chat_id", chatId)
    .order("created_at", { ascending: true });
  return error || !data ? failedWith(error ?? new Error("No messages answered")) : succeeded(data as ChatMessage[]);
}

export type ChatContext = { label: ContextLabel | null; notes: ContextNote[] };
const NO_CONTEXT: ChatContext = { label: null, notes: [] };

/** What the conversation is about: its label with the label's count, or its notes in stored order. */
export async function readChatContext(chatId: string): Promise<ChatContext> {
  const { data, error } = await db()
    .from("chats")
    .select("note_id, note_ids, label_id")
    .eq("id", chatId)
    .limit(1)
    .maybeSingle();
  if (error || !data) return NO_CONTEXT;
  const row = data as Pick<ChatRow, "note_id" | "note_ids" | "label_id">;
  if (row.label_id) {
    const label = (await labelsService.list()).data?.find((l) => l.id === row.label_id);
    if (!label) return NO_CONTEXT;
    const noteCount = await labelsService.noteCount(label.id);
    return { label: { id: label.id, name: label.name, color: label.color, noteCount }, notes: [] };
  }
  const ids = row.note_ids && row.note_ids.length > 0 ? row.note_ids : row.note_id ? [row.note_id] : [];
  if (ids.length === 0) return NO_CONTEXT;
  const found = await db().from("notes").select("id, title").in("id", ids);
  const titles = new Map(((found.data ?? []) as ContextNote[]).map((note) => [note.id, note.title]));
  return { label: null, notes: ids.map((id) => ({ id, title: titles.get(id) ?? null })) };
}

/** Deletes the conversation in one request; the backend removes its messages with it, so a failure leaves the conversation whole rather than empty. */
export async function deleteChat(chatId: string): Promise<Result<null>> {
  const { error } = await db().from("chats").delete().eq("id", chatId);
  return written(error);
}

export interface PickableNote extends ContextNote {
  created_at: string;
}

/** The context dialog's lists: the user's notes, the notes shared with the user's address and the labels. */
export async function readPickerLists(
  userId: string | undefined,
): Promise<{ mine: PickableNote[]; shared: PickableNote[]; labels: ContextLabel[] }> {
  const client = db();
  let mineQuery = client.from("notes").select("id, title, created_at");
  if (userId) mineQuery = mineQuery.eq("user_id", userId);
  const [mineResult, sessionResult, labels] = await Promise.all([
    mineQuery.order("created_at", { ascending: false }).limit(200),
    client.auth.getSession(),
    readLabelsWithCounts(),
  ]);
  const mine = mineResult.error ? [] : ((mineResult.data ?? []) as PickableNote[]);
  const email = sessionResult.data.session?.user.email;
  let shared: PickableNote[] = [];
  if (email) {
    const { data, error } = await client
      .from("note_shares")
      .select("note_id, notes(id, title, created_at, user_id)")
      .contains("invited_emails", [email.toLowerCase()])
      .order("created_at", { ascending: false });
    if (!error && data) {
      shared = (data as unknown as { notes: (PickableNote & { user_id: string }) | null }[])
        .map((share) => share.notes)
        .filter((note): note is PickableNote & { user_id: string } => !!note && note.user_id !== userId)
        .map(({ id, title, created_at }) => ({ id, title, created_at }));
    }
  }
  return { mine, shared, labels };
}
