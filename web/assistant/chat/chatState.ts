// What the chat screen holds, in memory only, and how it begins.
import type { ChatMessage, ChatRow, ContextLabel, ContextNote, RecentNote } from "./types";

export interface ChatState {
  /** The conversations loaded so far, most recently updated first. */
  chats: ChatRow[];
  hasMore: boolean;
  loadingFirst: boolean;
  loadingMore: boolean;
  openId: string | null;
  messages: ChatMessage[];
  loadingMessages: boolean;
  refreshing: boolean;
  input: string;
  sending: boolean;
  /** The answer being streamed. */
  streamingId: string | null;
  /** The model chosen on this screen; empty for the backend's choice. */
  model: string;
  notes: ContextNote[];
  label: ContextLabel | null;
  /** Whether the context bar is folded. */
  collapsed: boolean;
  recentNotes: RecentNote[];
  /** The labels that have notes. */
  labelChoices: ContextLabel[];
}

export const INITIAL_CHAT_STATE: ChatState = {
  chats: [],
  hasMore: false,
  loadingFirst: true,
  loadingMore: false,
  openId: null,
  messages: [],
  loadingMessages: false,
  refreshing: false,
  input: "",
  sending: false,
  streamingId: null,
  model: "",
  notes: [],
  label: null,
  collapsed: true,
  recentNotes: [],
  labelChoices: [],
};
