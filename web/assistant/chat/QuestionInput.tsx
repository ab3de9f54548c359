// The question field: one line that grows with its text; Enter sends,
// Shift+Enter breaks the line.
import { ArrowUp } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import { IconButton } from "../../common/ui/IconButton";

export interface QuestionInputProps {
  value: string;
  onChange: (text: string) => void;
  onSend: () => void;
  placeholder: string;
  disabled: boolean;
}

const MAX_HEIGHT_PX = 160;

export function QuestionInput({ value, onChange, onSend, placeholder, disabled }: QuestionInputProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const area = field.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${Math.min(Math.max(area.scrollHeight, 24), MAX_HEIGHT_PX)}px`;
  }, [value]);

  const blank = value.trim() === "";
  return (
    <div className="chat-input-row">
      <textarea
        ref={field}
        className="chat-input"
        rows={1}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            onSend();
          }
        }}
      />
      <IconButton className="chat-send" label="Send" disabled={blank || disabled} onClick={onSend}>
        <ArrowUp size={16} />
      </IconButton>
    </div>
  );
}
