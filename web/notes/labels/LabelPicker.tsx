// Chooses labels for one or several notes, with inline creation of a new one.
import "./labels.css";
import { Loader2, Plus, X } from "lucide-react";
import { useState } from "react";
import { failureText } from "../../common/server/result";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { IconButton } from "../../common/ui/IconButton";
import { DEFAULT_LABEL_COLOR, type LabelColorKey, labelHex } from "../../common/ui/labelPalette";
import { Modal } from "../../common/ui/Modal";
import { ColorSwatches } from "./ColorSwatches";
import { LabelChoiceList, LabelSearchBox, LabelsEmpty, matchingLabels, sameSet, toggled } from "./LabelChoiceList";
import { type Label, labelFailureMessage } from "./labelsApi";
import { useLabelList, useLabelWrites } from "./useLabelList";
import { useNameForm } from "./useNameForm";

export interface LabelPickerProps {
  initialSelection: ReadonlySet<string>;
  title?: string;
  confirmLabel?: string;
  /** Receives the chosen set; the picker closes once it is applied and stays open, showing why, when it failed. */
  onConfirm: (selection: Set<string>) => Promise<{ error: Error | null }>;
  onClose: () => void;
}

export function LabelPicker({
  initialSelection,
  title = "Labels",
  confirmLabel = "Done",
  onConfirm,
  onClose,
}: LabelPickerProps) {
  const { labels, loading } = useLabelList();
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<Set<string>>(() => new Set(initialSelection));
  const [creating, setCreating] = useState(false);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState("");

  const shown = matchingLabels(labels, search);
  const confirm = async () => {
    setWorking(true);
    setError("");
    const { error: failure } = await onConfirm(new Set(selected));
    if (!failure) return onClose();
    setError(failureText(failure, "Couldn't apply labels"));
    setWorking(false);
  };

  return (
    <Modal label={title} onClose={onClose} className="label-dialog">
      <DialogHeader title={title} />
      <LabelSearchBox value={search} onChange={setSearch} />
      <div className="label-dialog-body">
        {loading ? (
          <Loader2 className="spin label-loading" size={18} aria-label="Loading labels" />
        ) : (
          <LabelChoiceList
            labels={shown}
            selected={selected}
            onToggle={(id) => setSelected((set) => toggled(set, id))}
            empty={
              search.trim() ? (
                <LabelsEmpty title="No matches" text="Try a different search, or create a new label." />
              ) : creating ? null : (
                <LabelsEmpty title="No labels yet" text="Create your first label below." />
              )
            }
          />
        )}
        {creating ? (
          <NewLabelForm
            initialName={search.trim()}
            onCancel={() => setCreating(false)}
            onCreated={(label) => {
              setSelected((set) => new Set(set).add(label.id));
              setCreating(false);
            }}
          />
        ) : (
          <button type="button" className="label-new-button" onClick={() => setCreating(true)}>
            <Plus size={14} /> New label
          </button>
        )}
      </div>
      {error && (
        <p className="label-error" role="alert">
          {error}
        </p>
      )}
      <DialogActions
        onCancel={onClose}
        onConfirm={() => void confirm()}
        confirmLabel={confirmLabel}
        busy={working}
        confirmDisabled={sameSet(selected, initialSelection)}
      />
    </Modal>
  );
}

function NewLabelForm({
  initialName,
  onCancel,
  onCreated,
}: {
  initialName: string;
  onCancel: () => void;
  onCreated: (label: Label) => void;
}) {
  const [name, setName] = useState(initialName);
  const [color, setColor] = useState<LabelColorKey>(DEFAULT_LABEL_COLOR);
  const { save } = useLabelWrites();
  const form = useNameForm(async () => {
    const { data: created, error } = await save({ target: null, name, color });
    if (error) return labelFailureMessage(error, "Couldn't create label");
    onCreated(created);
    return null;
  });
  const create = () => name.trim() && void form.submit();

  return (
    <div className="label-new-form">
      <div className="label-new-row">
        <span className="label-dot" style={{ background: labelHex(color) }} />
        <input
          autoFocus
          placeholder="Label name"
          aria-label="Label name"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => name.trim() && form.submitOnEnter(e)}
        />
        <IconButton className="icon-button" label="Cancel new label" onClick={onCancel}>
          <X size={14} />
        </IconButton>
      </div>
      <ColorSwatches value={color} onChange={setColor} />
      {form.error && (
        <p className="label-error" role="alert">
          {form.error}
        </p>
      )}
      <button type="button" className="button primary" disabled={!name.trim() || form.busy} onClick={create}>
        {form.busy && <Loader2 className="spin" size={14} />}
        Create
      </button>
    </div>
  );
}
