// The row of buttons at the foot of a dialog: the dialog's own buttons, then
// the one that leaves it ("Cancel" unless named otherwise), then the main one.
import "./dialog.css";
import { Loader2 } from "lucide-react";
import type { ReactNode, Ref } from "react";

export interface DialogActionsProps {
  /** The leaving button's press; without it there is no such button. */
  onCancel?: () => void;
  cancelLabel?: string;
  cancelDisabled?: boolean;
  /** The main button's press; without it there is no main button. */
  onConfirm?: () => void;
  confirmLabel?: string;
  confirmDisabled?: boolean;
  /** While the main button's work runs, it turns and cannot be pressed again. */
  busy?: boolean;
  variant?: "primary" | "danger";
  confirmRef?: Ref<HTMLButtonElement>;
  /** The buttons one under another, each as wide as the dialog. */
  stacked?: boolean;
  children?: ReactNode;
}

export function DialogActions({
  onCancel,
  cancelLabel = "Cancel",
  cancelDisabled = false,
  onConfirm,
  confirmLabel = "Save",
  confirmDisabled = false,
  busy = false,
  variant = "primary",
  confirmRef,
  stacked = false,
  children,
}: DialogActionsProps) {
  return (
    <div className={stacked ? "dialog-actions stacked" : "dialog-actions"}>
      {children}
      {onCancel && (
        <button type="button" className="button secondary" disabled={cancelDisabled} onClick={onCancel}>
          {cancelLabel}
        </button>
      )}
      {onConfirm && (
        <button
          type="button"
          ref={confirmRef}
          className={`button ${variant}`}
          disabled={busy || confirmDisabled}
          onClick={onConfirm}
        >
          {busy && <Loader2 size={14} className="spin" aria-hidden />}
          {confirmLabel}
        </button>
      )}
    </div>
  );
}
