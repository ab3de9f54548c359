// The rename dialog: the current name selected on opening; Enter saves.
import { Loader2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Modal } from "../common/Modal";

export interface RenameProfileDialogProps {
  currentName: string;
  onSave: (name: string) => Promise<void>;
  onClose: () => void;
}

export function RenameProfileDialog({ currentName, onSave, onClose }: RenameProfileDialogProps) {
  const [name, setName] = useState(currentName);
  const [saving, setSaving] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const trimmed = name.trim();

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const save = async () => {
    if (!trimmed || saving) return;
    setSaving(true);
    await onSave(trimmed);
    onClose();
  };

  return (
    <Modal label="Rename profile" onClose={onClose}>
      <div className="speakers-dialog-head">
        <h2>Rename profile</h2>
        <button type="button" className="speakers-icon-button" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      <label className="speakers-field">
        Name
        <input
          ref={input}
          value={name}
          placeholder="e.g. Mom"
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void save();
            }
          }}
        />
      </label>
      <div className="speakers-dialog-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!trimmed || saving} onClick={() => void save()}>
          {saving && <Loader2 size={14} className="speakers-spin" />}
          Save
        </button>
      </div>
    </Modal>
  );
}
