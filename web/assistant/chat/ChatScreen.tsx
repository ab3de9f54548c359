// "Ask Nemba" at "/chat": the start view or the open conversation, the
// history drawer and the delete confirmation. "?noteId=" starts a new
// conversation about that note.
import "./chat.css";
import { useQuery } from "@tanstack/react-query";
import { Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useSearchParams } from "react-router";
import { useAuth } from "../../common/session/AuthProvider";
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import { ConversationView } from "./ConversationView";
import { chatKeys, readNote } from "./chatApi";
import { HistoryDrawer } from "./HistoryDrawer";
import { StartView } from "./StartView";
import type { ChatRow } from "./types";
import { useChatScreen } from "./useChatScreen";

export function ChatScreen() {
  const user = useAuth().user;
  const endRef = useRef<HTMLDivElement>(null);
  const chat = useChatScreen(user?.id ?? null, endRef);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [deleting, setDeleting] = useState<ChatRow | null>(null);
  const [params, setParams] = useSearchParams();
  const noteId = params.get("noteId");
  const { startWithNote } = chat;

  // The query leaves the address at once; the note, once read, becomes the context (once per note asked for).
  const [askedNote, setAskedNote] = useState<string | null>(null);
  if (noteId && noteId !== askedNote) setAskedNote(noteId);
  useEffect(() => {
    if (noteId) setParams({}, { replace: true });
  }, [noteId, setParams]);
  const { data: note } = useQuery({
    queryKey: chatKeys.note(askedNote),
    queryFn: () => readNote(askedNote as string),
    enabled: askedNote !== null,
  });
  const started = useRef<string | null>(null);
  useEffect(() => {
    if (!note || started.current === note.id) return;
    started.current = note.id;
    startWithNote(note);
  }, [note, startWithNote]);

  if (chat.loadingFirst) {
    return (
      <section className="chat-screen loading">
        <Loader2 className="spin" size={22} aria-label="Loading chats" />
      </section>
    );
  }

  const inConversation = chat.openId !== null || chat.messages.length > 0 || chat.sending;
  const openHistory = () => setDrawerOpen(true);
  return (
    <section className="chat-screen">
      {inConversation ? (
        <ConversationView chat={chat} userId={user?.id} endRef={endRef} onOpenHistory={openHistory} />
      ) : (
        <StartView chat={chat} userId={user?.id} onOpenHistory={openHistory} />
      )}
      <HistoryDrawer
        open={drawerOpen}
        chats={chat.chats}
        openId={chat.openId}
        hasMore={chat.hasMore}
        loadingMore={chat.loadingMore}
        onLoadMore={chat.loadMore}
        onOpen={(id) => {
          chat.openChat(id);
          setDrawerOpen(false);
        }}
        onNewChat={() => {
          chat.newChat();
          setDrawerOpen(false);
        }}
        onDelete={setDeleting}
        onClose={() => setDrawerOpen(false)}
      />
      <ConfirmDialog
        open={deleting !== null}
        title="Delete Chat"
        message="Are you sure you want to delete this chat? All messages will be permanently removed."
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => {
          const target = deleting;
          setDeleting(null);
          if (target) void chat.removeChat(target.id);
        }}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
