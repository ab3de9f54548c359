// Edits a summary's title and its content in a rich editor; the content is
// saved as markdown.
import { useEffect, useRef, useState } from "react";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { EditorToolbar } from "./EditorToolbar";
import { adoptEditorHtml, editorHtmlToMarkdown, markdownToEditorHtml } from "./editorConversions";
import "./sheet.css";
import "./templates.css";

interface EditableSummary {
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
      <DialogHeader title="Edit Summary" subtitle={summary.summary_templates?.name || "Summary"} onClose={onClose} />
      <div className="sheet-body">
        <input
          className="text-input"
          aria-label="Summary title"
          placeholder="Summary title"
          autoFocus
          value={title}
          onChange={(e) => setTitle(e.target.value)}
        />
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
      <DialogActions onCancel={onClose} onConfirm={save} busy={saving} />
    </Modal>
  );
}
