// "Create API Key": names a new key. While the key is being made the dialog
// stays open (Escape and a click outside are ignored).
import { useEffect, useRef } from "react";
import { DialogActions } from "../common/ui/DialogActions";
import { DialogHeader } from "../common/ui/DialogHeader";
import { Modal } from "../common/ui/Modal";
import { KEY_NAME_MAX } from "./apiKeys";

export interface CreateKeyDialogProps {
  name: string;
  error: string | null;
  creating: boolean;
  onName: (name: string) => void;
  onCreate: () => void;
  onClose: () => void;
}

export function CreateKeyDialog({ name, error, creating, onName, onCreate, onClose }: CreateKeyDialogProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const close = () => {
    if (!creating) onClose();
  };
  return (
    <Modal label="Create API Key" onClose={close} escapeHeld={creating}>
      <DialogHeader title="Create API Key" />
      <label className="developers-field">
        Name
        <input
          ref={input}
          value={name}
          maxLength={KEY_NAME_MAX}
          placeholder="e.g. Production CLI, Claude Desktop"
          disabled={creating}
          onChange={(event) => onName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !creating) {
              event.preventDefault();
              onCreate();
            }
          }}
        />
      </label>
      <p className="developers-muted">
        Used to identify this key later. Pick something memorable so you can revoke it later.
      </p>
      {error && (
        <p className="developers-error" role="alert">
          {error}
        </p>
      )}
      <DialogActions
        onCancel={close}
        cancelDisabled={creating}
        onConfirm={onCreate}
        confirmLabel="Create key"
        busy={creating}
        confirmDisabled={!name.trim()}
      />
    </Modal>
  );
}
