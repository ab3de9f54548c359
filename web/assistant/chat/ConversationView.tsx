// One conversation: its header, its messages and the question bar.
import { History, RefreshCw } from "lucide-react";
import type { RefObject } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { ChatControls } from "./ChatControls";
import { MessageList } from "./MessageList";
import { QuestionInput } from "./QuestionInput";
import { NEW_CHAT_TITLE } from "./types";
import type { ChatScreenState } from "./useChatScreen";

export interface ConversationViewProps {
  chat: ChatScreenState;
  userId?: string;
  endRef: RefObject<HTMLDivElement | null>;
  onOpenHistory: () => void;
}

export function ConversationView({ chat, userId, endRef, onOpenHistory }: ConversationViewProps) {
  const open = chat.chats.find((row) => row.id === chat.openId) ?? null;
  return (
    <div className="chat-conversation">
      <header className="chat-header">
        <IconButton className="icon-button" label="Chat history" onClick={onOpenHistory}>
          <History size={16} />
        </IconButton>
        <div className="chat-header-text">
          <h1 className="chat-title">{open?.title || NEW_CHAT_TITLE}</h1>
          {open?.notes?.title && <p className="chat-about">About: {open.notes.title}</p>}
        </div>
        {chat.openId && (
          <IconButton className="icon-button" label="Refresh messages" onClick={() => void chat.refresh()}>
            <RefreshCw size={16} className={chat.refreshing ? "spin" : undefined} />
          </IconButton>
        )}
      </header>
      <div className="chat-scroll">
        <MessageList
          messages={chat.messages}
          loading={chat.loadingMessages}
          sending={chat.sending}
          streamingId={chat.streamingId}
          onRetryQuestion={chat.retryQuestion}
          onRetryAnswer={chat.retryAnswer}
        />
        <div ref={endRef} className="chat-scroll-end" />
      </div>
      <footer className="chat-foot">
        <ChatControls chat={chat} userId={userId} className="chat-foot-controls" />
        <QuestionInput
          value={chat.input}
          onChange={chat.typeInput}
          onSend={chat.send}
          placeholder="Ask Nemba..."
          disabled={chat.sending}
        />
      </footer>
    </div>
  );
}
