// The note's labels as chips, with the label picker to change them.
import { Plus, Tag, X } from "lucide-react";
import { useState } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { chipText, chipTint } from "../../common/ui/labelPalette";
import { LabelPicker } from "../labels/LabelPicker";
import type { useNoteLabels } from "./useNoteLabels";

export function LabelsRow({ noteLabels }: { noteLabels: ReturnType<typeof useNoteLabels> }) {
  const [picking, setPicking] = useState(false);
  const { labels, apply, remove } = noteLabels;
  return (
    <div className="note-labels">
      {labels.length === 0 ? (
        <button type="button" className="note-labels-add dashed" onClick={() => setPicking(true)}>
          <Tag size={13} /> Add labels
        </button>
      ) : (
        <>
          {labels.map((label) => (
            <span
              key={label.id}
              className="note-label-chip"
              style={{ color: chipText(label.color), background: chipTint(label.color) }}
            >
              {label.name}
              <IconButton label={`Remove ${label.name}`} onClick={() => void remove(label.id)}>
                <X size={12} />
              </IconButton>
            </span>
          ))}
          <button type="button" className="note-labels-add" onClick={() => setPicking(true)}>
            <Plus size={13} /> Add
          </button>
        </>
      )}
      {picking && (
        <LabelPicker
          title="Labels"
          confirmLabel="Done"
          initialSelection={new Set(labels.map((l) => l.id))}
          onConfirm={apply}
          onClose={() => setPicking(false)}
        />
      )}
    </div>
  );
}
