// The rows of the assistant's conversations as the chat screen holds them.

export interface ChatRow {
  id: string;
  user_id: string;
  title: string | null;
  note_id: string | null;
  note_ids: string[] | null;
  label_id: string | null;
  status: string;
  model_id: string | null;
  created_at: string;
  updated_at: string;
  /** The embedded title of note_id's note. */
  notes?: { title: string | null } | null;
}

type MessageStatus = "complete" | "streaming" | "error";

export interface ChatMessage {
  id: string;
  chat_id: string;
  role: "user" | "assistant";
  content: string;
  created_at: string;
  status: MessageStatus;
  model_id: string | null;
  provider: string | null;
  metadata: { error?: string } & Record<string, unknown>;
  usage: Record<string, unknown>;
}

export interface ContextNote {
  id: string;
  title: string | null;
}

/** A note offered as a chip on the start view, with when it was made to tell equal titles apart. */
export interface RecentNote extends ContextNote {
  created_at: string | null;
}

export interface ContextLabel {
  id: string;
  name: string;
  color: string | null;
  noteCount?: number;
}

export const NEW_CHAT_TITLE = "New Chat";
export const PAGE_SIZE = 20;
