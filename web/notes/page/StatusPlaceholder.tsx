// What the "Capture" tab shows while the note has no transcript text.
import { AlertTriangle, FileText, Loader2, Share2, Sparkles } from "lucide-react";
import { useNavigate } from "react-router";
import { EmptyState } from "../../common/ui/EmptyState";
import { GenerateNotesButton } from "./GenerateNotesButton";
import { readSourceShareToken } from "./noteApi";
import type { NoteRow } from "./types";

export function StatusPlaceholder({
  note,
  processing,
  onProcess,
}: {
  note: NoteRow;
  processing: boolean;
  onProcess: () => void;
}) {
  const navigate = useNavigate();
  switch (note.status) {
    case "pending":
      return (
        <EmptyState
          icon={<Sparkles size={20} />}
          title="Ready to generate notes"
          subtitle="Transcribe this recording to see the transcript here."
        >
          <GenerateNotesButton processing={processing} onProcess={onProcess} />
        </EmptyState>
      );
    case "processing":
      return (
        <EmptyState
          icon={<Loader2 size={20} className="spin" />}
          title="Transcribing..."
          subtitle="This may take a few moments"
        />
      );
    case "failed":
      return (
        <EmptyState
          icon={<AlertTriangle size={20} />}
          title="Processing failed"
          subtitle="Something went wrong while processing this note."
        />
      );
  }
  const sourceId = note.source_note_id;
  if (sourceId) {
    const openOriginal = async () => {
      const token = await readSourceShareToken(sourceId);
      if (token) navigate(`/shared/${token}`);
    };
    return (
      <button type="button" className="shared-origin" onClick={() => void openOriginal()}>
        <Share2 size={16} />
        <span>
          <strong>Added from a shared note</strong>
          <span className="note-muted">The recording and transcript stay with the original owner.</span>
        </span>
      </button>
    );
  }
  return <EmptyState icon={<FileText size={20} />} title="No transcript" subtitle="No transcript content available" />;
}
