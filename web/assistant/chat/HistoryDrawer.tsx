// The conversations, sliding in from the left: "New Chat", each conversation
// with its state icon, title and what it is about or when, and its delete
// button; further pages load as the end of the list comes into view.
import { FileText, Loader2, MessageSquare, Plus, Tag, Trash2 } from "lucide-react";
import { useEffect, useRef } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { chatTime } from "./chatTime";
import { type ChatRow, NEW_CHAT_TITLE } from "./types";

export interface HistoryDrawerProps {
  open: boolean;
  chats: ChatRow[];
  openId: string | null;
  hasMore: boolean;
  loadingMore: boolean;
  onLoadMore: () => unknown;
  onOpen: (id: string) => void;
  onNewChat: () => void;
  onDelete: (chat: ChatRow) => void;
  onClose: () => void;
}

function ChatIcon({ chat }: { chat: ChatRow }) {
  if (chat.status === "processing") return <Loader2 className="spin" size={14} aria-label="Answering" />;
  if (chat.label_id) return <Tag size={14} />;
  if (chat.note_id) return <FileText size={14} />;
  return <MessageSquare size={14} />;
}

export function HistoryDrawer({
  open,
  chats,
  openId,
  hasMore,
  loadingMore,
  onLoadMore,
  onOpen,
  onNewChat,
  onDelete,
  onClose,
}: HistoryDrawerProps) {
  const marker = useRef<HTMLDivElement>(null);
  const paging = open && hasMore && !loadingMore;
  useEffect(() => {
    const target = marker.current;
    if (!paging || !target || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void onLoadMore();
      },
      { threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [paging, chats.length, onLoadMore]);

  return (
    <div className={`chat-drawer-layer ${open ? "open" : ""}`} aria-hidden={!open} inert={!open}>
      <div className="chat-drawer-backdrop" onClick={onClose} />
      <aside className="chat-drawer" aria-label="Chat history">
        <div className="chat-drawer-header">
          <div>
            <h2 className="chat-drawer-title">Ask Nemba</h2>
            <p className="chat-drawer-line">Chat with AI about your notes</p>
          </div>
          <IconButton className="icon-button" label="New Chat" onClick={onNewChat}>
            <Plus size={16} />
          </IconButton>
        </div>
        {chats.length === 0 ? (
          <div className="chat-drawer-empty">
            <p>No chats yet</p>
            <p className="chat-drawer-line">Start a new conversation</p>
          </div>
        ) : (
          <ul className="chat-drawer-list">
            {chats.map((chat) => (
              <li key={chat.id} className={`chat-drawer-row ${chat.id === openId ? "active" : ""}`}>
                <button type="button" className="chat-drawer-open" onClick={() => onOpen(chat.id)}>
                  <span className="chat-drawer-icon">
                    <ChatIcon chat={chat} />
                  </span>
                  <span className="chat-drawer-text">
                    <span className="chat-drawer-name">{chat.title || NEW_CHAT_TITLE}</span>
                    <span className="chat-drawer-meta">
                      {chat.note_id && chat.notes?.title ? `About: ${chat.notes.title}` : chatTime(chat.updated_at)}
                    </span>
                  </span>
                </button>
                <IconButton
                  className="icon-button chat-drawer-delete"
                  label={`Delete ${chat.title || NEW_CHAT_TITLE}`}
                  onClick={() => onDelete(chat)}
                >
                  <Trash2 size={14} />
                </IconButton>
              </li>
            ))}
          </ul>
        )}
        <div ref={marker} className="chat-drawer-marker" />
        {loadingMore && <Loader2 className="spin chat-drawer-more" size={16} aria-label="Loading more chats" />}
      </aside>
    </div>
  );
}
