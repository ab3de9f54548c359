// The feed's dialogs: deleting one note or the selected ones, their labels,
// merging, the custom date range, sharing, and the label filter with its
// manager.
import { useState } from "react";
import { DONE } from "../../common/server/result";
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import { DateRangePicker } from "../../common/ui/DateRangePicker";
import { LabelFilter } from "../labels/LabelFilter";
import { LabelPicker } from "../labels/LabelPicker";
import { LabelsManager } from "../labels/LabelsManager";
import { labelsService } from "../labels/labelsApi";
import type { RenderShareDialog } from "../shareSlot";
import { MergeDialog } from "./MergeDialog";
import type { FeedNote } from "./types";
import type { FeedActions } from "./useFeedActions";
import type { FeedData } from "./useFeedData";
import type { FeedFilterState } from "./useFeedFilters";
import type { FeedSelection } from "./useFeedSelection";

export type FeedDialog =
  | { kind: "delete"; note: FeedNote }
  | { kind: "bulk-delete" }
  | { kind: "note-labels"; note: FeedNote }
  | { kind: "bulk-labels" }
  | { kind: "merge" }
  | { kind: "range" }
  | { kind: "share"; note: FeedNote }
  | { kind: "label-filter" }
  | null;

export interface FeedDialogsProps {
  dialog: FeedDialog;
  onClose: () => void;
  data: FeedData;
  selection: FeedSelection;
  actions: FeedActions;
  filters: FeedFilterState;
  renderShareDialog: RenderShareDialog | null;
  onLinkCopied: () => void;
}

const notes = (count: number) => `${count} note${count === 1 ? "" : "s"}`;

export function FeedDialogs({
  dialog,
  onClose,
  data,
  selection,
  actions,
  filters,
  renderShareDialog,
  onLinkCopied,
}: FeedDialogsProps) {
  const [managing, setManaging] = useState(false);
  const { feed, context } = data;
  const { selected } = selection;
  return (
    <>
      <ConfirmDialog
        open={dialog?.kind === "delete"}
        title="Delete Note"
        message="This permanently deletes the note and its recordings. To hide it without deleting, use Archive instead."
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => dialog?.kind === "delete" && void actions.remove(dialog.note).then(onClose)}
        onCancel={onClose}
      />
      <ConfirmDialog
        open={dialog?.kind === "bulk-delete"}
        title="Delete Notes"
        message={`This permanently deletes ${notes(selected.size)} and their recordings. To hide them without deleting, use Archive instead.`}
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => void actions.removeSelected().then(onClose)}
        onCancel={onClose}
      />
      {dialog?.kind === "note-labels" && (
        <LabelPicker
          title="Edit labels"
          confirmLabel="Done"
          initialSelection={new Set(dialog.note.labels.map((label) => label.id))}
          onConfirm={async (chosen) => {
            const applied = await labelsService.applyLabels(dialog.note.id, chosen);
            if (!applied.error) void feed.reloadFirstPage();
            return applied;
          }}
          onClose={onClose}
        />
      )}
      {dialog?.kind === "bulk-labels" && (
        <LabelPicker
          title={`Label ${notes(selected.size)}`}
          confirmLabel="Apply"
          initialSelection={new Set()}
          onConfirm={async (chosen) => {
            const applied = await Promise.all([...selected].map((id) => labelsService.applyLabels(id, chosen)));
            const failed = applied.find((result) => result.error);
            if (failed) return failed;
            selection.leave();
            void feed.reloadFirstPage();
            return DONE;
          }}
          onClose={onClose}
        />
      )}
      {dialog?.kind === "merge" && (
        <MergeDialog
          count={selected.size}
          onMerge={(archive) => {
            onClose();
            void actions.merge(archive);
          }}
          onCancel={onClose}
        />
      )}
      {dialog?.kind === "range" && (
        <DateRangePicker
          initial={filters.chosen.custom}
          onApply={(custom) => filters.set({ date: "custom", custom })}
          onClose={onClose}
        />
      )}
      {dialog?.kind === "share" && renderShareDialog?.({ noteId: dialog.note.id, onClose, onLinkCopied })}
      {dialog?.kind === "label-filter" && (
        <LabelFilter
          selected={filters.chosen.labels}
          mode={filters.chosen.labelMode}
          onChange={(labels, labelMode) => filters.set({ labels, labelMode })}
          onClose={onClose}
          onManage={() => setManaging(true)}
        />
      )}
      {managing && (
        <LabelsManager
          onClose={() => {
            setManaging(false);
            void context.reloadLabels();
            void feed.reloadFirstPage();
          }}
        />
      )}
    </>
  );
}
