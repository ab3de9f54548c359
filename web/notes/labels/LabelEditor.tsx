// Names and colours one label, new or existing.
import "./labels.css";
import { useState } from "react";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { DEFAULT_LABEL_COLOR, type LabelColorKey, normalizeLabelColor } from "../../common/ui/labelPalette";
import { Modal } from "../../common/ui/Modal";
import { ColorSwatches } from "./ColorSwatches";
import { LabelChip } from "./LabelChip";
import type { Label } from "./labelsApi";
import { useNameForm } from "./useNameForm";

export interface LabelEditorProps {
  /** The label to edit; none for a new one. */
  target: Label | null;
  onClose: () => void;
  /** Returns the text to show when saving failed (the editor then stays open), or null. */
  onSave: (target: Label | null, name: string, color: LabelColorKey) => Promise<string | null>;
}

export function LabelEditor({ target, onClose, onSave }: LabelEditorProps) {
  const [name, setName] = useState(target?.name ?? "");
  const [color, setColor] = useState<LabelColorKey>(target ? normalizeLabelColor(target.color) : DEFAULT_LABEL_COLOR);
  const title = target ? "Edit label" : "New label";
  const form = useNameForm(() => onSave(target, name.trim(), color));
  const save = () => name.trim() && void form.submit();

  return (
    <Modal label={title} onClose={onClose} className="label-dialog">
      <DialogHeader title={title} />
      <LabelChip name={name.trim() || "Label"} color={color} dot />
      <label className="label-field">
        <span className="label-field-title">Name</span>
        <input
          autoFocus
          placeholder="e.g. Important"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => name.trim() && form.submitOnEnter(e)}
        />
      </label>
      <div className="label-field">
        <span className="label-field-title">Color</span>
        <ColorSwatches value={color} onChange={setColor} />
      </div>
      {form.error && (
        <p className="label-error" role="alert">
          {form.error}
        </p>
      )}
      <DialogActions
        onCancel={onClose}
        cancelDisabled={form.busy}
        onConfirm={save}
        busy={form.busy}
        confirmDisabled={!name.trim()}
      />
    </Modal>
  );
}
