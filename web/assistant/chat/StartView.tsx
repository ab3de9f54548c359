// The screen before a conversation: the greeting, the model and context, the
// question field, two suggestions and quick contexts (recent notes, labels).
import { Check, FileText, History } from "lucide-react";
import { labelHex } from "../../common/ui/labelPalette";
import { ChatControls } from "./ChatControls";
import { noteCountText, recentNoteLabels } from "./contextText";
import { Logo } from "./MessageList";
import { QuestionInput } from "./QuestionInput";
import type { ChatScreenState } from "./useChatScreen";

const SUGGESTIONS = ["Summarize my latest notes", "What action items do I have?"];

export function StartView({
  chat,
  userId,
  onOpenHistory,
}: {
  chat: ChatScreenState;
  userId?: string;
  onOpenHistory: () => void;
}) {
  const chosen = new Set(chat.notes.map((note) => note.id));
  const chipLabels = recentNoteLabels(chat.recentNotes);
  return (
    <div className="chat-start">
      {chat.chats.length > 0 && (
        <button type="button" className="chat-history-button start" onClick={onOpenHistory}>
          <History size={14} /> Chat history
        </button>
      )}
      <Logo />
      <h1 className="chat-start-title">Ask Nemba</h1>
      <p className="chat-start-line">
        Start a conversation with AI about your notes. Get summaries, answers, and insights.
      </p>
      <ChatControls chat={chat} userId={userId} className="chat-start-controls" />
      <QuestionInput
        value={chat.input}
        onChange={chat.typeInput}
        onSend={chat.send}
        placeholder="Ask Nemba anything about your notes..."
        disabled={chat.sending}
      />
      <div className="chat-suggestions">
        {SUGGESTIONS.map((text) => (
          <button key={text} type="button" className="chat-suggestion" onClick={() => chat.setInput(text)}>
            {text}
          </button>
        ))}
      </div>
      {chat.recentNotes.length > 0 && (
        <div className="chat-quick">
          <p className="chat-quick-title">Or add a recent note as context</p>
          <div className="chat-quick-chips">
            {chat.recentNotes.map((note, i) => (
              <button
                key={note.id}
                type="button"
                className={`chat-quick-chip ${chosen.has(note.id) ? "chosen" : ""}`}
                title={chipLabels[i]}
                aria-pressed={chosen.has(note.id)}
                onClick={() =>
                  chat.chooseNotes(
                    chosen.has(note.id)
                      ? chat.notes.filter((n) => n.id !== note.id)
                      : [...chat.notes, { id: note.id, title: note.title }],
                  )
                }
              >
                {chosen.has(note.id) ? <Check size={12} /> : <FileText size={12} />}
                <span className="chip-text">{chipLabels[i]}</span>
              </button>
            ))}
          </div>
        </div>
      )}
      {chat.labelChoices.length > 0 && (
        <div className="chat-quick">
          <p className="chat-quick-title">Or chat with a label</p>
          <div className="chat-quick-chips">
            {chat.labelChoices.map((label) => {
              const on = chat.label?.id === label.id;
              const color = labelHex(label.color);
              return (
                <button
                  key={label.id}
                  type="button"
                  className={`chat-quick-chip ${on ? "chosen" : ""}`}
                  style={on ? { background: `${color}1A` } : undefined}
                  aria-pressed={on}
                  onClick={() => chat.chooseLabel(on ? null : label)}
                >
                  <span className="chat-label-dot" style={{ background: color }} />
                  <span className="chip-text">{label.name}</span>
                  <span className="chat-context-count">{noteCountText(label.noteCount ?? 0)}</span>
                </button>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
