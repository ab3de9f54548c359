// A card over a dimmed backdrop. Escape and a click on the backdrop close it;
// with several open, Escape closes only the one opened last.
import "./dialog.css";
import { type ReactNode, useEffect, useRef } from "react";
import { useLatest } from "./useLatest";

const openModals: object[] = [];

export interface ModalProps {
  label: string;
  onClose: () => void;
  children: ReactNode;
  /** "card": centred over 40 % black; "panel": at the right edge over 20 % black. */
  kind?: "card" | "panel";
  /** While set, Escape leaves this modal open (a dialog of its own is in charge). */
  escapeHeld?: boolean;
  /** The card's or panel's own class. */
  className?: string;
  /** The backdrop's own class (its layer, for one). */
  backdropClassName?: string;
  /** "alertdialog" for a message that wants an answer before anything else. */
  role?: "dialog" | "alertdialog";
}

export function Modal({
  label,
  onClose,
  children,
  kind = "card",
  escapeHeld = false,
  className = "",
  backdropClassName = "",
  role = "dialog",
}: ModalProps) {
  const token = useRef({});
  const close = useLatest(onClose);
  const held = useLatest(escapeHeld);

  useEffect(() => {
    const me = token.current;
    openModals.push(me);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || openModals.at(-1) !== me) return;
      event.preventDefault();
      if (!held.current) close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      openModals.splice(openModals.indexOf(me), 1);
    };
  }, [close, held]);

  return (
    <div className={`modal-backdrop ${kind} ${backdropClassName}`.trim()} onClick={onClose}>
      <div
        className={`modal-${kind} ${className}`.trim()}
        role={role}
        aria-modal="true"
        aria-label={label}
        onClick={(event) => event.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
