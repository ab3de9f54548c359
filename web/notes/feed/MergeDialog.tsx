// Asks how to merge the selected notes.
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";

export function MergeDialog({
  count,
  onMerge,
  onCancel,
}: {
  count: number;
  onMerge: (archiveOriginals: boolean) => void;
  onCancel: () => void;
}) {
  const title = `Merge ${count} notes?`;
  return (
    <Modal label={title} onClose={onCancel} className="feed-merge">
      <DialogHeader title={title} onClose={onCancel} />
      <p className="dialog-message">
        A new note combines all selected recordings. Choose whether to keep the originals in your notes or move them to
        the Archive.
      </p>
      <DialogActions stacked onCancel={onCancel}>
        <button type="button" className="button primary" onClick={() => onMerge(false)}>
          Merge into one note
        </button>
        <button type="button" className="button secondary" onClick={() => onMerge(true)}>
          Merge &amp; archive originals
        </button>
      </DialogActions>
    </Modal>
  );
}
