// The rich editor's buttons; each focuses the editable area first and then
// runs the web view's rich-text editing command.
import { Bold, Heading, Italic, List, ListOrdered, Quote, Redo2, Undo2 } from "lucide-react";
import type { ReactNode, RefObject } from "react";

/** The block element around the caret inside the editor, or null. */
function blockAtCaret(editor: HTMLElement): Element | null {
  const node = window.getSelection()?.anchorNode ?? null;
  let element = node instanceof Element ? node : (node?.parentElement ?? null);
  while (element && element !== editor) {
    if (/^(H1|H2|H3|P|DIV|BLOCKQUOTE|LI)$/.test(element.tagName)) return element;
    element = element.parentElement;
  }
  return null;
}

function insideQuote(editor: HTMLElement): boolean {
  const node = window.getSelection()?.anchorNode ?? null;
  let element = node instanceof Element ? node : (node?.parentElement ?? null);
  while (element && element !== editor) {
    if (element.tagName === "BLOCKQUOTE") return true;
    element = element.parentElement;
  }
  return false;
}

const NEXT_HEADING: Record<string, string> = { H1: "h2", H2: "h3", H3: "p" };

export function EditorToolbar({ editorRef }: { editorRef: RefObject<HTMLElement | null> }) {
  const run = (action: (editor: HTMLElement) => void) => {
    const editor = editorRef.current;
    if (!editor) return;
    editor.focus();
    action(editor);
  };
  const command = (name: string, value?: string) => () => run(() => document.execCommand(name, false, value));
  const heading = () =>
    run((editor) => {
      const tag = blockAtCaret(editor)?.tagName ?? "";
      document.execCommand("formatBlock", false, NEXT_HEADING[tag] ?? "h1");
    });
  const quote = () =>
    run((editor) => document.execCommand("formatBlock", false, insideQuote(editor) ? "p" : "blockquote"));

  const button = (label: string, icon: ReactNode, onClick: () => void) => (
    // Keep the caret where it is: the press must not take the focus from the editor.
    <button
      type="button"
      className="icon-button"
      title={label}
      aria-label={label}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
    >
      {icon}
    </button>
  );
  return (
    <div className="editor-toolbar" role="toolbar" aria-label="Formatting">
      {button("Heading", <Heading size={16} />, heading)}
      {button("Bold", <Bold size={16} />, command("bold"))}
      {button("Italic", <Italic size={16} />, command("italic"))}
      <span className="editor-divider" />
      {button("Bullet List", <List size={16} />, command("insertUnorderedList"))}
      {button("Numbered List", <ListOrdered size={16} />, command("insertOrderedList"))}
      {button("Blockquote", <Quote size={16} />, quote)}
      <span className="editor-divider" />
      {button("Undo", <Undo2 size={16} />, command("undo"))}
      {button("Redo", <Redo2 size={16} />, command("redo"))}
    </div>
  );
}
