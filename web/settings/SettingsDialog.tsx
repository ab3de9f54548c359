// The card the Settings screen's dialogs share: a title with an X, the body,
// and "Cancel" / "Save" at the bottom. Escape, the backdrop and the X close it.
import { Loader2, X, type LucideIcon } from "lucide-react";
import type { KeyboardEvent, ReactNode } from "react";
import { Modal } from "../common/Modal";

export interface SettingsDialogProps {
  title: string;
  icon?: LucideIcon;
  saving: boolean;
  onSave: () => void;
  onClose: () => void;
  children: ReactNode;
}

export function SettingsDialog({ title, icon: Icon, saving, onSave, onClose, children }: SettingsDialogProps) {
  return (
    <Modal label={title} onClose={onClose}>
      <div className="settings-dialog-head">
        <h2>
          {Icon && <Icon size={18} aria-hidden />}
          {title}
        </h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      {children}
      <div className="settings-dialog-actions">
        <button type="button" className="button secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="button primary" disabled={saving} onClick={onSave}>
          {saving && <Loader2 size={14} className="spin" aria-hidden />}
          Save
        </button>
      </div>
    </Modal>
  );
}

/** Enter saves unless a save runs (Escape is the dialog's own). */
export const enterSaves = (saving: boolean, save: () => void) => (event: KeyboardEvent) => {
  if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
  event.preventDefault();
  if (!saving) save();
};
