// The head of a dialog: its title (and a line under it), what stands before
// the title (a back button, an icon), the dialog's own buttons, and the X.
import "./dialog.css";
import { X } from "lucide-react";
import { type ReactNode, useLayoutEffect } from "react";
import { IconButton } from "./IconButton";
import { useDialogTitle } from "./Modal";

export interface DialogHeaderProps {
  title: ReactNode;
  subtitle?: ReactNode;
  /** Before the title: a back button, an icon. */
  before?: ReactNode;
  /** Between the title and the X: buttons of the dialog's own. */
  actions?: ReactNode;
  /** The X's press; without it there is no X. */
  onClose?: () => void;
  closeLabel?: string;
  closeDisabled?: boolean;
}

export function DialogHeader({
  title,
  subtitle,
  before,
  actions,
  onClose,
  closeLabel = "Close",
  closeDisabled = false,
}: DialogHeaderProps) {
  const dialog = useDialogTitle();
  useLayoutEffect(() => dialog?.shown(), [dialog]);
  return (
    <div className="dialog-header">
      {before}
      <div className="dialog-heading">
        <h2 className="dialog-title" id={dialog?.id}>
          {title}
        </h2>
        {subtitle && <p className="dialog-subtitle">{subtitle}</p>}
      </div>
      {actions}
      {onClose && (
        <IconButton className="icon-button" label={closeLabel} disabled={closeDisabled} onClick={onClose}>
          <X size={16} />
        </IconButton>
      )}
    </div>
  );
}
