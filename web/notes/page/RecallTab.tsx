// The "Recall" tab: the summaries as chips, the active one's content, and
// the states of a note that has none yet.
import { ChevronDown, FileText, Loader2, Plus, RefreshCw, Sparkles } from "lucide-react";
import { MarkdownView } from "../../common/markdown/MarkdownView";
import { EmptyState } from "../../common/ui/EmptyState";
import { IconButton } from "../../common/ui/IconButton";
import { GenerateNotesButton } from "./GenerateNotesButton";
import type { NoteRow, SummaryRow } from "./types";

export interface RecallTabProps {
  note: NoteRow;
  summaries: SummaryRow[];
  active: SummaryRow | null;
  menuOpenId: string | null;
  generating: boolean;
  processing: boolean;
  onChip: (summary: SummaryRow) => void;
  onCloseMenu: () => void;
  onEdit: (summary: SummaryRow) => void;
  onViewTemplate: (summary: SummaryRow) => void;
  onDelete: (summary: SummaryRow) => void;
  onOpenPicker: () => void;
  onProcess: () => void;
}

const summaryName = (summary: SummaryRow) => summary.summary_templates?.name || "Summary";

export function RecallTab(props: RecallTabProps) {
  const { note, summaries, active, menuOpenId, generating } = props;
  const chips = summaries.length > 0 && (
    <div className="summary-chips">
      {summaries.map((s) => {
        const isActive = s.id === active?.id;
        return (
          <div key={s.id} className="summary-chip-wrap">
            <button
              type="button"
              className={`chip summary-chip${isActive ? " active" : ""}`}
              aria-pressed={isActive}
              onClick={() => props.onChip(s)}
            >
              {summaryName(s)}
              {isActive && <ChevronDown size={13} />}
            </button>
            {menuOpenId === s.id && (
              <div className="note-menu-list summary-menu" role="menu">
                <button type="button" role="menuitem" className="note-menu-item" onClick={() => props.onEdit(s)}>
                  Edit Summary
                </button>
                {s.template_id && (
                  <button
                    type="button"
                    role="menuitem"
                    className="note-menu-item"
                    onClick={() => props.onViewTemplate(s)}
                  >
                    View Template
                  </button>
                )}
                <div className="note-menu-separator" role="separator" />
                <button
                  type="button"
                  role="menuitem"
                  className="note-menu-item danger"
                  onClick={() => props.onDelete(s)}
                >
                  Delete Summary
                </button>
              </div>
            )}
          </div>
        );
      })}
      {note.status === "ready" &&
        (generating ? (
          <span className="summary-generating">
            <Loader2 size={13} className="spin" /> Generating…
          </span>
        ) : (
          <IconButton className="icon-button" label="Generate summary with template" onClick={props.onOpenPicker}>
            <Plus size={16} />
          </IconButton>
        ))}
    </div>
  );

  switch (note.status) {
    case "pending":
      return (
        <EmptyState
          icon={<Sparkles size={20} />}
          title="Ready to generate notes"
          subtitle="Transcribe this recording and generate AI summaries and action items."
        >
          <GenerateNotesButton processing={props.processing} onProcess={props.onProcess} />
        </EmptyState>
      );
    case "processing":
      return (
        <>
          {chips}
          <div className="note-working">
            <Loader2 size={18} className="spin" />
            <span>{note.transcript ? "Generating summary..." : "Processing your note..."}</span>
          </div>
        </>
      );
    case "failed":
      return (
        <>
          {chips}
          <div className="note-failed">
            <p>Something went wrong while processing this note.</p>
            <button type="button" className="button secondary" disabled={props.processing} onClick={props.onProcess}>
              <RefreshCw size={14} className={props.processing ? "spin" : ""} /> Retry
            </button>
          </div>
        </>
      );
    default:
      if (!active) {
        return (
          <>
            {chips}
            <EmptyState
              icon={<FileText size={20} />}
              title="No summaries yet"
              subtitle="Choose a template to summarize this note"
            >
              <button type="button" className="button primary" onClick={props.onOpenPicker}>
                <Sparkles size={14} /> Generate Summary
              </button>
            </EmptyState>
          </>
        );
      }
      return (
        <>
          {chips}
          <article className="summary-body" onClick={props.onCloseMenu}>
            <h2 className="summary-title">{active.title || note.title || "Untitled Note"}</h2>
            <MarkdownView content={active.content} className="summary-content" />
          </article>
        </>
      );
  }
}
