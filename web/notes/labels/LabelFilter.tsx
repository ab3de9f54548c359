// The feed's label filter: every change is reported at once, so the feed
// filters while the dialog is open.
import "./labels.css";
import { Loader2, Settings2 } from "lucide-react";
import { useState } from "react";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { LabelChoiceList, LabelSearchBox, LabelsEmpty, matchingLabels, toggled } from "./LabelChoiceList";
import { useLabelList } from "./useLabelList";

export type LabelMatch = "and" | "or";

export interface LabelFilterProps {
  selected: ReadonlySet<string>;
  mode: LabelMatch;
  onChange: (selected: Set<string>, mode: LabelMatch) => void;
  onClose: () => void;
  onManage: () => void;
}

export function LabelFilter({ selected, mode, onChange, onClose, onManage }: LabelFilterProps) {
  const { labels, loading } = useLabelList();
  const [search, setSearch] = useState("");

  return (
    <Modal label="Filter by labels" onClose={onClose} className="label-dialog">
      <DialogHeader
        title="Filter by labels"
        onClose={onClose}
        actions={
          <button
            type="button"
            className="link-button"
            disabled={selected.size === 0}
            onClick={() => onChange(new Set(), mode)}
          >
            Clear
          </button>
        }
      />
      <div className="label-mode" role="group" aria-label="Match">
        <button type="button" aria-pressed={mode === "and"} onClick={() => onChange(new Set(selected), "and")}>
          All
        </button>
        <button type="button" aria-pressed={mode === "or"} onClick={() => onChange(new Set(selected), "or")}>
          Any
        </button>
      </div>
      <p className="label-mode-hint">
        {mode === "and"
          ? "Show notes that have every selected label"
          : "Show notes that have any of the selected labels"}
      </p>
      <LabelSearchBox value={search} onChange={setSearch} />
      <div className="label-dialog-body">
        {loading ? (
          <Loader2 className="spin label-loading" size={18} aria-label="Loading labels" />
        ) : (
          <LabelChoiceList
            labels={matchingLabels(labels, search)}
            selected={selected}
            onToggle={(id) => onChange(toggled(selected, id), mode)}
            empty={
              labels.length === 0 ? (
                <LabelsEmpty title="No labels yet" text="Create labels to start filtering your notes." />
              ) : (
                <LabelsEmpty title="No matches" text="Try a different search." />
              )
            }
          />
        )}
      </div>
      <button type="button" className="label-manage-row" onClick={onManage}>
        <Settings2 size={14} /> Manage labels
      </button>
    </Modal>
  );
}
