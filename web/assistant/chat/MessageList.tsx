// The open conversation's messages: questions as plain text on the right,
// answers as markdown on the left with their copy buttons, failures with
// "Retry", and the thinking dots while the answer has not begun.
import { Check, Copy, FileText, Loader2, RotateCcw } from "lucide-react";
import { useTimedMark } from "../../common/ui/useTimedMark";
import { StreamingMarkdown } from "../stream/StreamingMarkdown";
import { copyFormatted, copyMarkdown } from "./copyAnswer";
import type { ChatMessage } from "./types";

const COPIED_MS = 1600;
const MAX_FADE_DELAY_MS = 300;

type CopyKind = "markdown" | "formatted";

export interface MessageListProps {
  messages: ChatMessage[];
  loading: boolean;
  sending: boolean;
  streamingId: string | null;
  onRetryQuestion: (id: string) => void;
  onRetryAnswer: (id: string) => void;
}

export const Logo = () => <img className="chat-logo" src="/logo.png" alt="Nemba" />;

function useCopied() {
  const [copied, showCopied] = useTimedMark<{ id: string; kind: CopyKind }>(COPIED_MS);
  const copy = async (message: ChatMessage, kind: CopyKind) => {
    const done = kind === "markdown" ? await copyMarkdown(message.content) : await copyFormatted(message.content);
    if (done) showCopied({ id: message.id, kind });
  };
  return { copied, copy };
}

export function MessageList({
  messages,
  loading,
  sending,
  streamingId,
  onRetryQuestion,
  onRetryAnswer,
}: MessageListProps) {
  const { copied, copy } = useCopied();

  if (loading) {
    return (
      <div className="chat-messages-loading">
        <Loader2 className="spin" size={20} aria-label="Loading messages" />
      </div>
    );
  }
  if (messages.length === 0 && !sending) {
    return (
      <div className="chat-messages-empty">
        <p className="chat-empty-title">Ask Nemba anything</p>
        <p className="chat-empty-line">Ask questions about your notes and get AI-powered answers</p>
      </div>
    );
  }

  const answerBegun = messages.length > 0 && messages[messages.length - 1].role === "assistant";
  const isCopied = (message: ChatMessage, kind: CopyKind) => copied?.id === message.id && copied.kind === kind;

  return (
    <ol className="chat-messages">
      {messages.map((message, index) => {
        const fade = { animationDelay: `${Math.min(index * 50, MAX_FADE_DELAY_MS)}ms` };
        if (message.role === "user") {
          return (
            <li key={message.id} className="chat-message question" style={fade} data-status={message.status}>
              <div className="chat-question-text">{message.content}</div>
              {message.status === "error" && (
                <div className="chat-failure">
                  <span>Couldn't send.</span>
                  <button
                    type="button"
                    className="chat-retry"
                    disabled={sending}
                    onClick={() => onRetryQuestion(message.id)}
                  >
                    <RotateCcw size={12} /> Retry
                  </button>
                </div>
              )}
            </li>
          );
        }
        const streaming = message.id === streamingId || message.status === "streaming";
        const copyable = !streaming && message.status !== "error" && message.content.trim() !== "";
        return (
          <li key={message.id} className="chat-message answer" style={fade} data-status={message.status}>
            <Logo />
            <div className="chat-answer-body">
              <div className="chat-answer-text">
                <StreamingMarkdown content={message.content} isStreaming={streaming} />
              </div>
              {message.status === "error" && (
                <div className="chat-failure">
                  <span>Couldn't generate a response.</span>
                  <button
                    type="button"
                    className="chat-retry"
                    disabled={sending}
                    onClick={() => onRetryAnswer(message.id)}
                  >
                    <RotateCcw size={12} /> Retry
                  </button>
                </div>
              )}
              {copyable && (
                <div className="chat-copy-row">
                  <button
                    type="button"
                    className="chat-copy"
                    title="Copy raw markdown"
                    onClick={() => void copy(message, "markdown")}
                  >
                    {isCopied(message, "markdown") ? <Check size={12} /> : <Copy size={12} />}
                    {isCopied(message, "markdown") ? "Copied" : "Copy"}
                  </button>
                  <button
                    type="button"
                    className="chat-copy"
                    title="Copy with formatting (paste into Docs, Word, Notes, etc.)"
                    onClick={() => void copy(message, "formatted")}
                  >
                    {isCopied(message, "formatted") ? <Check size={12} /> : <FileText size={12} />}
                    {isCopied(message, "formatted") ? "Copied" : "Copy formatted"}
                  </button>
                </div>
              )}
            </div>
          </li>
        );
      })}
      {sending && !answerBegun && (
        <li className="chat-message answer thinking">
          <Logo />
          <span className="thinking-dots" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          <span className="thinking-text">Thinking...</span>
        </li>
      )}
    </ol>
  );
}
