// The context of the next question: one label, or some notes, or nothing
// (every note). A bar shows the choice; the dialog changes it.
import { ChevronDown, ChevronUp, FileText, Plus, X } from "lucide-react";
import { useState } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { labelHex } from "../../common/ui/labelPalette";
import { ContextDialog } from "./ContextDialog";
import { noteCountText, noteTitle } from "./contextText";
import type { ContextLabel, ContextNote } from "./types";

export interface ChatContextPickerProps {
  selectedNotes: ContextNote[];
  onNotesChange: (notes: ContextNote[]) => void;
  selectedLabel: ContextLabel | null;
  onLabelChange: (label: ContextLabel | null) => void;
  disabled?: boolean;
  userId?: string;
  collapsed?: boolean;
  onCollapseChange?: (collapsed: boolean) => void;
}

export function ChatContextPicker({
  selectedNotes,
  onNotesChange,
  selectedLabel,
  onLabelChange,
  disabled = false,
  userId,
  collapsed = false,
  onCollapseChange,
}: ChatContextPickerProps) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const openDialog = () => setDialogOpen(true);

  let bar;
  if (selectedLabel) {
    const color = labelHex(selectedLabel.color);
    bar = (
      <span className="chat-context-chip label" style={{ background: `${color}1A` }}>
        <span className="chat-label-dot" style={{ background: color }} />
        <span>{selectedLabel.name}</span>
        {selectedLabel.noteCount !== undefined && (
          <span className="chat-context-count">· {noteCountText(selectedLabel.noteCount)}</span>
        )}
        <IconButton
          className="chip-remove"
          label="Remove label context"
          disabled={disabled}
          onClick={() => onLabelChange(null)}
        >
          <X size={12} />
        </IconButton>
      </span>
    );
  } else if (selectedNotes.length > 0 && collapsed) {
    bar = (
      <button
        type="button"
        className="chat-context-summary"
        disabled={disabled}
        onClick={() => onCollapseChange?.(false)}
      >
        <FileText size={14} />
        <span>{selectedNotes.length === 1 ? noteTitle(selectedNotes[0]) : noteCountText(selectedNotes.length)}</span>
        <ChevronDown size={14} />
      </button>
    );
  } else if (selectedNotes.length > 0) {
    bar = (
      <>
        {selectedNotes.map((note) => (
          <span key={note.id} className="chat-context-chip">
            <FileText size={12} />
            <span className="chip-text">{noteTitle(note)}</span>
            <IconButton
              className="chip-remove"
              label={`Remove ${noteTitle(note)}`}
              disabled={disabled}
              onClick={() => onNotesChange(selectedNotes.filter((n) => n.id !== note.id))}
            >
              <X size={12} />
            </IconButton>
          </span>
        ))}
        <button type="button" className="chat-context-action" disabled={disabled} onClick={openDialog}>
          <Plus size={12} /> Edit context
        </button>
        {onCollapseChange && (
          <button
            type="button"
            className="chat-context-action"
            disabled={disabled}
            onClick={() => onCollapseChange(true)}
          >
            <ChevronUp size={12} /> Collapse
          </button>
        )}
      </>
    );
  } else {
    bar = (
      <button type="button" className="chat-context-add" disabled={disabled} onClick={openDialog}>
        <Plus size={14} /> Add notes or a label as context — or leave empty for entire memory
      </button>
    );
  }

  return (
    <div className="chat-context-picker">
      <div className="chat-context-bar">{bar}</div>
      {dialogOpen && (
        <ContextDialog
          userId={userId}
          selectedNotes={selectedNotes}
          selectedLabel={selectedLabel}
          onNotesChange={onNotesChange}
          onLabelChange={onLabelChange}
          onClose={() => setDialogOpen(false)}
        />
      )}
    </div>
  );
}
