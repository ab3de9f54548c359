// The card the Settings screen's dialogs share: a title with an X, the body,
// and "Cancel" / "Save" at the bottom. Escape, the backdrop and the X close it.
import type { LucideIcon } from "lucide-react";
import type { KeyboardEvent, ReactNode } from "react";
import { DialogActions } from "../common/ui/DialogActions";
import { DialogHeader } from "../common/ui/DialogHeader";
import { Modal } from "../common/ui/Modal";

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
      <DialogHeader title={title} onClose={onClose} before={Icon && <Icon size={18} aria-hidden />} />
      {children}
      <DialogActions onCancel={onClose} onConfirm={onSave} busy={saving} />
    </Modal>
  );
}

/** Enter saves unless a save runs (Escape is the dialog's own). */
export const enterSaves = (saving: boolean, save: () => void) => (event: KeyboardEvent) => {
  if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
  event.preventDefault();
  if (!saving) save();
};
