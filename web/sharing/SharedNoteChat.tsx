// The chat panel of the shared-note viewer: questions about this one note.
import { ArrowUp, X } from "lucide-react";
import { Fragment, type KeyboardEvent, useEffect, useLayoutEffect, useRef, useState } from "react";
import { MarkdownView } from "../common/markdown/MarkdownView";
import { IconButton } from "../common/ui/IconButton";
import { useSharedNoteChat } from "./useSharedNoteChat";

const INPUT_MAX_PX = 96;

export function SharedNoteChat({
  noteId,
  open,
  onClose,
}: {
  noteId: string | null;
  open: boolean;
  onClose: () => void;
}) {
  const chat = useSharedNoteChat(noteId);
  const [text, setText] = useState("");
  const input = useRef<HTMLTextAreaElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const waiting = chat.busy && chat.messages.at(-1)?.role === "user";

  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [chat.messages, waiting]);
  useLayoutEffect(() => {
    const field = input.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${Math.min(field.scrollHeight, INPUT_MAX_PX)}px`;
  }, [text]);

  const send = () => {
    if (!text.trim() || chat.busy) return;
    setText("");
    void chat.send(text);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      send();
    }
  };

  return (
    <aside
      className={`shared-chat ${open ? "open" : ""}`}
      aria-label="Ask about this note"
      aria-hidden={!open}
      inert={!open}
    >
      <div className="shared-chat-head">
        <span>Ask about this note</span>
        <IconButton className="icon-button" label="Close chat" onClick={onClose}>
          <X size={16} />
        </IconButton>
      </div>
      <div className="shared-chat-list" role="log">
        {chat.messages.length === 0 ? (
          <div className="shared-chat-empty">
            <img src="/logo.png" alt="" width={36} height={36} />
            <p className="shared-chat-empty-title">Ask anything about this note</p>
            <p className="shared-chat-empty-line">Nemba will use this note as context</p>
          </div>
        ) : (
          chat.messages.map((message) =>
            message.role === "user" ? (
              <Fragment key={message.id}>
                <div className="shared-chat-message user">{message.content}</div>
                {message.failure && (
                  <p className="shared-chat-failure" role="status">
                    {message.failure}
                  </p>
                )}
              </Fragment>
            ) : (
              <div key={message.id} className="shared-chat-message assistant">
                <img src="/logo.png" alt="" width={20} height={20} />
                <MarkdownView content={message.content} />
              </div>
            ),
          )
        )}
        {waiting && (
          <div className="shared-chat-dots" aria-label="Waiting for the answer">
            <span style={{ animationDelay: "0ms" }} />
            <span style={{ animationDelay: "150ms" }} />
            <span style={{ animationDelay: "300ms" }} />
          </div>
        )}
        <div ref={end} />
      </div>
      <div className="shared-chat-input">
        <textarea
          ref={input}
          rows={1}
          placeholder="Ask something..."
          aria-label="Ask something"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <IconButton className="icon-button" label="Send" disabled={!text.trim() || chat.busy} onClick={send}>
          <ArrowUp size={16} />
        </IconButton>
      </div>
    </aside>
  );
}
