// Asks how to merge the selected notes.
import { X } from "lucide-react";
import { Modal } from "../../common/Modal";

export function MergeDialog({ count, onMerge, onCancel }: { count: number; onMerge: (archiveOriginals: boolean) => void; onCancel: () => void }) {
  const title = `Merge ${count} notes?`;
  return (
    <Modal label={title} onClose={onCancel} className="feed-merge">
      <div className="feed-dialog-head">
        <h2>{title}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onCancel}>
          <X size={16} />
        </button>
      </div>
      <p className="dialog-message">
        A new note combines all selected recordings. Choose whether to keep the originals in your notes or move them to the Archive.
      </p>
      <div className="feed-merge-actions">
        <button type="button" className="button primary" onClick={() => onMerge(false)}>
          Merge into one note
        </button>
        <button type="button" className="button secondary" onClick={() => onMerge(true)}>
          Merge &amp; archive originals
        </button>
        <button type="button" className="button secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </Modal>
  );
}
