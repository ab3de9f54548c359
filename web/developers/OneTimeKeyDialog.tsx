// The new key in full, shown this one time. It lives only in this dialog's
// props: closing the dialog drops it.
import { AlertTriangle, Check, Copy } from "lucide-react";
import { DialogActions } from "../common/ui/DialogActions";
import { Modal } from "../common/ui/Modal";
import { useTimedMark } from "../common/ui/useTimedMark";

export function OneTimeKeyDialog({ fullKey, onClose }: { fullKey: string; onClose: () => void }) {
  const [copied, showCopied] = useTimedMark(1500);

  const copy = () => {
    navigator.clipboard.writeText(fullKey).then(
      () => showCopied(true),
      () => undefined,
    );
  };

  return (
    <Modal label="Your new API key" onClose={onClose}>
      <div className="developers-warning">
        <AlertTriangle size={18} aria-hidden />
        <div>
          <strong>Save this key now</strong>
          <p>This is the only time you'll see the full key. If you lose it, revoke it and create a new one.</p>
        </div>
      </div>
      <div className="developers-key-line">
        <input
          className="developers-mono"
          aria-label="API key"
          readOnly
          value={fullKey}
          autoComplete="off"
          spellCheck={false}
          onFocus={(event) => event.currentTarget.select()}
        />
        <button type="button" className="button secondary" onClick={copy}>
          {copied ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />}
          {copied ? "Copied" : "Copy"}
        </button>
      </div>
      <DialogActions onConfirm={onClose} confirmLabel="I've saved it" />
    </Modal>
  );
}
