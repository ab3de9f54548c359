// The open conversation's two realtime feeds: the messages written into it
// and the changes of its "chats" row.
import type { TableFeed } from "../../common/server/realtimeChannel";
import type { ChatMessage, ChatRow } from "./types";

export type SubscribeToTables = (name: string, feeds: readonly TableFeed[]) => () => void;

export interface ConversationListener {
  inserted(row: ChatMessage): void;
  updated(row: Partial<ChatRow>): void;
}

/** Joins both channels of the conversation; returns the way to leave them. */
export function followConversation(
  subscribe: SubscribeToTables,
  chatId: string,
  listener: ConversationListener,
): () => void {
  const leaveMessages = subscribe(`chat-messages-${chatId}`, [
    {
      table: "chat_messages",
      event: "INSERT",
      filter: `chat_id=eq.${chatId}`,
      onChange: (change) => {
        const row = change.new as unknown as ChatMessage;
        if (row?.id) listener.inserted(row);
      },
    },
  ]);
  const leaveStatus = subscribe(`chat-status-${chatId}`, [
    {
      table: "chats",
      event: "UPDATE",
      filter: `id=eq.${chatId}`,
      onChange: (change) => listener.updated(change.new as Partial<ChatRow>),
    },
  ]);
  return () => {
    leaveMessages();
    leaveStatus();
  };
}
