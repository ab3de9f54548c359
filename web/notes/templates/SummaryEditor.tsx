// Edits a summary's title and its content in a rich editor; the content is
// saved as markdown.
import { Loader2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Modal } from "../../common/Modal";
import { EditorToolbar } from "./EditorToolbar";
import { adoptEditorHtml, editorHtmlToMarkdown, markdownToEditorHtml } from "./editorConversions";
import "./sheet.css";
import "./templates.css";

export interface EditableSummary {
  id: string;
  title: string | null;
  content: string | null;
  summary_templates: { id: string; name: string } | null;
}

export interface SummaryEditorProps {
  summary: EditableSummary;
  saving: boolean;
  onSave: (title: string, markdown: string) => void;
  onClose: () => void;
}

export function SummaryEditor({ summary, saving, onSave, onClose }: SummaryEditorProps) {
  const [title, setTitle] = useState(summary.title ?? "");
  const editorRef = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    if (editorRef.current) adoptEditorHtml(editorRef.current, markdownToEditorHtml(summary.content ?? ""));
  }, [summary.content]);

  const save = () => {
    if (editorRef.current) onSave(title, editorHtmlToMarkdown(editorRef.current));
  };

  return (
    <Modal label="Edit Summary" onClose={onClose} className="summary-editor">
      <div className="sheet-header">
        <div className="sheet-title">
          Edit Summary
          <p className="sheet-subtitle">{summary.summary_templates?.name || "Summary"}</p>
        </div>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      <div className="sheet-body">
        <input className="text-input" aria-label="Summary title" placeholder="Summary title" autoFocus value={title} onChange={(e) => setTitle(e.target.value)} />
        <EditorToolbar editorRef={editorRef} />
        <div
          ref={editorRef}
          className="rich-editor"
          contentEditable
          suppressContentEditableWarning
          role="textbox"
          aria-multiline="true"
          aria-label="Summary content"
          data-placeholder="Start writing..."
        />
      </div>
      <div className="sheet-footer">
        <button type="button" className="button secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="button primary" disabled={saving} onClick={save}>
          {saving && <Loader2 size={14} className="spin" />} Save
        </button>
      </div>
    </Modal>
  );
}
