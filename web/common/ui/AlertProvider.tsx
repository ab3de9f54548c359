// The program's alert: one message in a dialog of its own with one button.
// The web view's script alert would show a bare box titled with the page's
// address. Messages told while one is shown wait their turn, as the script
// alerts did.
import { createContext, type ReactNode, useCallback, useContext, useEffect, useRef, useState } from "react";
import { DialogActions } from "./DialogActions";
import { Modal } from "./Modal";

export type ShowAlert = (message: string) => void;

const AlertContext = createContext<ShowAlert>((message) =>
  console.error("[alert] shown outside the alert provider:", message),
);

interface Shown {
  id: number;
  message: string;
}

export function AlertProvider({ children }: { children: ReactNode }) {
  const [waiting, setWaiting] = useState<readonly Shown[]>([]);
  const nextId = useRef(0);
  const showAlert = useCallback<ShowAlert>(
    (message) => setWaiting((list) => [...list, { id: ++nextId.current, message }]),
    [],
  );
  const current = waiting[0];
  return (
    <AlertContext.Provider value={showAlert}>
      {children}
      {current && (
        <AlertDialog key={current.id} message={current.message} onClose={() => setWaiting((list) => list.slice(1))} />
      )}
    </AlertContext.Provider>
  );
}

function AlertDialog({ message, onClose }: { message: string; onClose: () => void }) {
  const ok = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    // The focus goes back where it was once the message is answered.
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    ok.current?.focus();
    return () => before?.focus();
  }, []);
  return (
    <Modal
      label={message}
      role="alertdialog"
      onClose={onClose}
      className="confirm-dialog alert-dialog"
      backdropClassName="confirm-backdrop"
    >
      <p className="dialog-message">{message}</p>
      <DialogActions onConfirm={onClose} confirmLabel="OK" confirmRef={ok} />
    </Modal>
  );
}

/** Shows a message in the program's alert dialog. */
export function useAlert(): ShowAlert {
  return useContext(AlertContext);
}
