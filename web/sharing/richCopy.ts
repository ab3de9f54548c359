// A summary copied for other programs: as Markdown text, or as HTML with
// inline styles together with the same text.
import { escapeHtml, markdownToHtml } from "../assistant";

const BLOCK_STYLE = "font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;line-height:1.6";

/** "# " and the title, an empty line and the Markdown; the Markdown alone without a title. */
export const markdownCopy = (title: string | null, markdown: string) =>
  title ? `# ${title}\n\n${markdown}` : markdown;

/** The HTML form: a styled block with the title as a heading over the converted Markdown. */
export function richCopyHtml(title: string | null, markdown: string): string {
  const heading = title ? `<h1>${escapeHtml(title)}</h1>` : "";
  return `<div style="${BLOCK_STYLE}">${heading}${markdownToHtml(markdown)}</div>`;
}

/** Writes HTML and text together, or the text alone where the clipboard takes only that. */
export async function writeRichText(html: string, text: string): Promise<void> {
  if (typeof ClipboardItem !== "undefined" && navigator.clipboard.write) {
    try {
      await navigator.clipboard.write([
        new ClipboardItem({
          "text/html": new Blob([html], { type: "text/html" }),
          "text/plain": new Blob([text], { type: "text/plain" }),
        }),
      ]);
      return;
    } catch (error) {
      console.warn("[shared-note] rich copy refused, copying text:", error);
    }
  }
  await navigator.clipboard.writeText(text);
}
