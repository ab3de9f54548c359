// The labels manager: create, rename, recolour, reorder by dragging, delete.
import "./labels.css";
import { GripVertical, Pencil, Plus, Trash2 } from "lucide-react";
import { type DragEvent, useState } from "react";
import { failureText } from "../../common/server/result";
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { IconButton } from "../../common/ui/IconButton";
import { type LabelColorKey, labelColorName } from "../../common/ui/labelPalette";
import { Modal } from "../../common/ui/Modal";
import { useLatest } from "../../common/ui/useLatest";
import { LabelCircle } from "./LabelChoiceList";
import { LabelEditor } from "./LabelEditor";
import { type Label, labelFailureMessage } from "./labelsApi";
import { useLabelList, useLabelWrites } from "./useLabelList";

/** The list with the dragged label moved to the place of the one it is over. */
function movedOver(list: readonly Label[], draggedId: string, overId: string): Label[] {
  const from = list.findIndex((label) => label.id === draggedId);
  const to = list.findIndex((label) => label.id === overId);
  if (from < 0 || to < 0 || from === to) return [...list];
  const next = [...list];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

export function LabelsManager({ onClose }: { onClose: () => void }) {
  const list = useLabelList();
  const writes = useLabelWrites();
  const labels = list.labels;
  const [writeError, setError] = useState("");
  const error = writeError || (list.error ? failureText(list.error, "Couldn't load labels") : "");
  /** undefined: closed; null: a new label; a label: that one. */
  const [editing, setEditing] = useState<Label | null | undefined>(undefined);
  const [deleting, setDeleting] = useState<Label | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  const shown = useLatest(labels);

  /** Returns the text the editor shows for a failure, or null once saved. */
  const save = async (target: Label | null, name: string, color: LabelColorKey): Promise<string | null> => {
    const { error: failure } = await writes.save({ target, name, color });
    if (failure) return labelFailureMessage(failure, "Couldn't save label");
    setEditing(undefined);
    setError("");
    return null;
  };

  const confirmDelete = async () => {
    const target = deleting;
    setDeleting(null);
    if (!target) return;
    const { error: failure } = await writes.remove(target);
    if (failure) setError(failureText(failure, "Couldn't delete label"));
  };

  const dragOver = (event: DragEvent, overId: string) => {
    if (!dragged) return;
    event.preventDefault();
    if (overId !== dragged) list.show((all) => movedOver(all, dragged, overId));
  };
  const dragEnd = async () => {
    if (!dragged) return;
    setDragged(null);
    const { error: failure } = await writes.reorder(shown.current.map((label) => label.id));
    if (failure) setError(failureText(failure, "Couldn't reorder labels"));
  };

  return (
    <Modal label="Labels" kind="panel" onClose={onClose} escapeHeld={editing !== undefined || deleting !== null}>
      <DialogHeader
        title="Labels"
        subtitle="Drag to reorder · click to edit · use the trash to delete"
        onClose={onClose}
        closeLabel="Close labels manager"
        actions={
          <button type="button" className="button secondary" onClick={() => setEditing(null)}>
            <Plus size={14} /> New label
          </button>
        }
      />
      {labels.length === 0 && !error ? (
        <div className="label-empty">
          <p className="label-empty-title">No labels yet</p>
          <p className="label-empty-text">Labels let you group notes and filter the home feed.</p>
          <button type="button" className="button primary" onClick={() => setEditing(null)}>
            Create a label
          </button>
        </div>
      ) : (
        <ul className="label-rows">
          {labels.map((label) => (
            <li
              key={label.id}
              className={`label-row${dragged === label.id ? " dragging" : ""}`}
              draggable
              data-label-id={label.id}
              onDragStart={(event) => {
                event.dataTransfer.effectAllowed = "move";
                event.dataTransfer.setData("text/plain", label.id);
                setDragged(label.id);
              }}
              onDragOver={(event) => dragOver(event, label.id)}
              onDrop={(event) => event.preventDefault()}
              onDragEnd={() => void dragEnd()}
            >
              <span className="label-row-grip" aria-label="Drag to reorder" role="img">
                <GripVertical size={16} />
              </span>
              <button type="button" className="label-row-main" onClick={() => setEditing(label)}>
                <LabelCircle color={label.color} />
                <span className="label-row-text">
                  <span className="label-row-name">{label.name}</span>
                  <span className="label-row-color">{labelColorName(label.color)}</span>
                </span>
              </button>
              <span className="label-row-actions">
                <IconButton className="icon-button" label="Edit label" onClick={() => setEditing(label)}>
                  <Pencil size={14} />
                </IconButton>
                <IconButton className="icon-button" label="Delete label" onClick={() => setDeleting(label)}>
                  <Trash2 size={14} />
                </IconButton>
              </span>
            </li>
          ))}
        </ul>
      )}
      {error && (
        <p className="label-error" role="alert">
          {error}
        </p>
      )}
      {editing !== undefined && <LabelEditor target={editing} onClose={() => setEditing(undefined)} onSave={save} />}
      <ConfirmDialog
        open={deleting !== null}
        title="Delete label?"
        message="This removes the label from every note it's currently on. The notes themselves are kept."
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
    </Modal>
  );
}
