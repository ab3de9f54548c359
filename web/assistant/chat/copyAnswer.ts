// Copying an answer: as its markdown, or formatted (HTML with the markdown as
// the plain-text form). Where the clipboard interface is refused or missing,
// the browser's copy command over a hidden element stands in.
import { markdownToHtml } from "../stream/markdownToHtml";

function copyCommand(element: HTMLElement, select: () => void): boolean {
  document.body.appendChild(element);
  try {
    select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    window.getSelection()?.removeAllRanges();
    element.remove();
  }
}

function copyPlainByCommand(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  return copyCommand(area, () => area.select());
}

function copyHtmlByCommand(html: string): boolean {
  const holder = document.createElement("div");
  holder.contentEditable = "true";
  holder.innerHTML = html;
  holder.style.position = "fixed";
  holder.style.left = "-10000px";
  holder.style.top = "0";
  return copyCommand(holder, () => {
    const range = document.createRange();
    range.selectNodeContents(holder);
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  });
}

export async function copyMarkdown(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return copyPlainByCommand(text);
  }
}

export async function copyFormatted(markdown: string): Promise<boolean> {
  const html = markdownToHtml(markdown);
  try {
    if (!navigator.clipboard?.write || typeof ClipboardItem === "undefined") throw new Error("no clipboard");
    await navigator.clipboard.write([
      new ClipboardItem({
        "text/html": new Blob([html], { type: "text/html" }),
        "text/plain": new Blob([markdown], { type: "text/plain" }),
      }),
    ]);
    return true;
  } catch {
    if (copyHtmlByCommand(html)) return true;
    return copyMarkdown(markdown);
  }
}
