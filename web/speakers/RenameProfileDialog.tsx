// The rename dialog: the current name selected on opening; Enter saves.
import { useEffect, useRef, useState } from "react";
import { DialogActions } from "../common/ui/DialogActions";
import { DialogHeader } from "../common/ui/DialogHeader";
import { Modal } from "../common/ui/Modal";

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
      <DialogHeader title="Rename profile" onClose={onClose} />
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
      <DialogActions onCancel={onClose} onConfirm={() => void save()} busy={saving} confirmDisabled={!trimmed} />
    </Modal>
  );
}
