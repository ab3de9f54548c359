// The confirmation dialog of destructive actions. The caller owns "open".
import { AlertTriangle, X } from "lucide-react";
import { useEffect, useRef } from "react";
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
  return (
    <Modal label={title} onClose={onCancel} className="confirm-dialog" backdropClassName="confirm-backdrop">
      <button type="button" className="icon-button dialog-close" aria-label="Close" onClick={onCancel}>
        <X size={16} />
      </button>
      {variant === "danger" && (
        <div className="dialog-danger-icon">
          <AlertTriangle size={20} />
        </div>
      )}
      <h2 className="dialog-title">{title}</h2>
      <p className="dialog-message">{message}</p>
      <div className="dialog-actions">
        <button type="button" className="button secondary" onClick={onCancel}>
          {cancelLabel}
        </button>
        <button type="button" ref={confirmRef} className={`button ${variant === "danger" ? "danger" : "primary"}`} onClick={onConfirm}>
          {confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
