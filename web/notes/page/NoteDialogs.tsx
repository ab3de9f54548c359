// The note page's confirmations: deleting the note, its audio or a summary,
// and retranscribing.
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import type { SummaryRow } from "./types";

export type NoteDialog =
  | { kind: "delete-note" }
  | { kind: "delete-audio" }
  | { kind: "retranscribe" }
  | { kind: "delete-summary"; summary: SummaryRow };

interface NoteDialogsProps {
  dialog: NoteDialog | null;
  onConfirm: () => void;
  onCancel: () => void;
}

export function NoteDialogs({ dialog, onConfirm, onCancel }: NoteDialogsProps) {
  const texts = {
    "delete-note": {
      title: "Delete Note",
      message: "Are you sure you want to delete this note? This action cannot be undone.",
      confirmLabel: "Delete",
      variant: "danger",
    },
    "delete-audio": {
      title: "Delete Audio",
      message: "The audio file will be permanently deleted. Your transcript and notes will be kept.",
      confirmLabel: "Delete Audio",
      variant: "danger",
    },
    retranscribe: {
      title: "Retranscribe this note?",
      message:
        "We'll re-run transcription on the original recording. The current transcript and summary will be replaced.",
      confirmLabel: "Retranscribe",
      variant: "default",
    },
    "delete-summary": {
      title: "Delete Summary",
      message: `Delete "${dialog?.kind === "delete-summary" ? dialog.summary.summary_templates?.name || "this summary" : ""}"? This cannot be undone.`,
      confirmLabel: "Delete",
      variant: "danger",
    },
  } as const;
  const shown = dialog ? texts[dialog.kind] : texts["delete-note"];
  return (
    <ConfirmDialog
      open={dialog !== null}
      title={shown.title}
      message={shown.message}
      confirmLabel={shown.confirmLabel}
      variant={shown.variant}
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}
