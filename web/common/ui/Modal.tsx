// A card over a dimmed backdrop. Escape and a click on the backdrop close it;
// with several open, Escape closes only the one opened last. It takes focus,
// keeps Tab inside and gives focus back on closing (useModalLayer); it is
// named by its DialogHeader's title where it has one (which wins over `label`).
import "./dialog.css";
import { createContext, type ReactNode, useContext, useId, useMemo, useRef, useState } from "react";
import { useModalLayer } from "./useModalLayer";

interface DialogTitle {
  id: string;
  /** A title shown: returns its withdrawal. */
  shown: () => () => void;
}
const DialogTitleContext = createContext<DialogTitle | null>(null);

/** The dialog's title, for the heading that names the Modal around it. */
export const useDialogTitle = () => useContext(DialogTitleContext);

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
  /** Off for a dialog of several steps, each with a title of its own, that keeps `label` as its one name. */
  namedByTitle?: boolean;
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
  namedByTitle = true,
}: ModalProps) {
  const card = useRef<HTMLDivElement>(null);
  useModalLayer(card, { onEscape: onClose, escapeHeld });
  const id = useId();
  const [titles, setTitles] = useState(0);
  const title = useMemo<DialogTitle>(
    () => ({
      id,
      shown: () => {
        setTitles((n) => n + 1);
        return () => setTitles((n) => n - 1);
      },
    }),
    [id],
  );

  return (
    <div className={`modal-backdrop ${kind} ${backdropClassName}`.trim()} onClick={onClose}>
      <div
        ref={card}
        className={`modal-${kind} ${className}`.trim()}
        role={role}
        aria-modal="true"
        aria-label={label}
        aria-labelledby={namedByTitle && titles > 0 ? id : undefined}
        tabIndex={-1}
        onClick={(event) => event.stopPropagation()}
      >
        <DialogTitleContext.Provider value={title}>{children}</DialogTitleContext.Provider>
      </div>
    </div>
  );
}
