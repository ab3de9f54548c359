// The model and the context of the next question, above the question field
// in both views.
import { ModelPicker } from "../models/ModelPicker";
import { ChatContextPicker } from "./ChatContextPicker";
import type { ChatScreenState } from "./useChatScreen";

export function ChatControls({
  chat,
  userId,
  className,
}: {
  chat: ChatScreenState;
  userId?: string;
  className: string;
}) {
  return (
    <div className={className}>
      <ModelPicker value={chat.model} onChange={chat.setModel} compact disabled={chat.sending} />
      <ChatContextPicker
        selectedNotes={chat.notes}
        onNotesChange={chat.chooseNotes}
        selectedLabel={chat.label}
        onLabelChange={chat.chooseLabel}
        disabled={chat.sending}
        userId={userId}
        collapsed={chat.collapsed}
        onCollapseChange={chat.setCollapsed}
      />
    </div>
  );
}
