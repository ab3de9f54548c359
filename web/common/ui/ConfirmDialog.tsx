// The confirmation dialog of destructive actions. The caller owns "open".
import { AlertTriangle } from "lucide-react";
import { useEffect, useRef } from "react";
import { DialogActions } from "./DialogActions";
import { DialogHeader } from "./DialogHeader";
import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: "danger" | "default";
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel = "Confirm",
  cancelLabel = "Cancel",
  variant = "danger",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (open) confirmRef.current?.focus();
  }, [open]);

  if (!open) return null;
  const danger = variant === "danger";
  return (
    <Modal label={title} onClose={onCancel} className="confirm-dialog" backdropClassName="confirm-backdrop">
      <DialogHeader
        title={title}
        onClose={onCancel}
        before={
          danger && (
            <div className="dialog-danger-icon">
              <AlertTriangle size={20} />
            </div>
          )
        }
      />
      <p className="dialog-message">{message}</p>
      <DialogActions
        onCancel={onCancel}
        cancelLabel={cancelLabel}
        onConfirm={onConfirm}
        confirmLabel={confirmLabel}
        variant={danger ? "danger" : "primary"}
        confirmRef={confirmRef}
      />
    </Modal>
  );
}
