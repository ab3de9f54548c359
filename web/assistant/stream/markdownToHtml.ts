// Turns an answer's markdown into self-contained HTML for the clipboard. Every
// style is inline so that the text keeps its look when pasted elsewhere.

const CODE_STYLE =
  "font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;background:rgba(127,127,127,0.12);padding:0 4px;border-radius:3px";
const PRE_STYLE =
  "background:rgba(127,127,127,0.12);padding:8px 12px;border-radius:8px;overflow-x:auto;font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;font-size:13px;white-space:pre-wrap";
const QUOTE_STYLE = "border-left:3px solid #999;margin:0 0 6px 0;padding:2px 0 2px 12px;color:#555;font-style:italic";

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

// A pasted link must not run anything: only web and mail addresses become anchors, other links keep their text.
const OPENABLE = /^(https?|mailto):/i;

function inline(text: string): string {
  return escapeHtml(text)
    .replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>")
    .replace(/(^|[^*])\*([^*\n]+)\*(?!\*)/g, "$1<em>$2</em>")
    .replace(/`([^`]+)`/g, `<code style="${CODE_STYLE}">$1</code>`)
    .replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, (_, text: string, address: string) =>
      OPENABLE.test(address) ? `<a href="${address}">${text}</a>` : text,
    );
}

type ListKind = "ul" | "ol";

export function markdownToHtml(markdown: string): string {
  if (!markdown) return "";
  const out: string[] = [];
  let list: ListKind | null = null;
  let code: string[] | null = null;

  const closeList = () => {
    if (list) out.push(`</${list}>`);
    list = null;
  };
  const item = (kind: ListKind, html: string) => {
    if (list !== kind) {
      closeList();
      out.push(`<${kind}>`);
      list = kind;
    }
    out.push(`<li>${html}</li>`);
  };
  const flushCode = (lines: string[]) => out.push(`<pre style="${PRE_STYLE}">${escapeHtml(lines.join("\n"))}</pre>`);

  for (const raw of markdown.split(/\r?\n/)) {
    const line = raw.replace(/^\s+/, "");
    if (line.startsWith("```")) {
      if (code) {
        flushCode(code);
        code = null;
      } else {
        closeList();
        code = [];
      }
      continue;
    }
    if (code) {
      code.push(raw);
      continue;
    }
    let match: RegExpMatchArray | null;
    if (line === "") closeList();
    else if ((match = line.match(/^(#{1,3}) (.*)$/))) {
      closeList();
      const level = match[1].length;
      out.push(`<h${level}>${inline(match[2])}</h${level}>`);
    } else if (line === "---" || line === "***" || line === "___") {
      closeList();
      out.push("<hr>");
    } else if (line.startsWith("> ")) {
      closeList();
      out.push(`<blockquote style="${QUOTE_STYLE}">${inline(line.slice(2))}</blockquote>`);
    } else if ((match = line.match(/^- \[([ xX])\] (.*)$/))) {
      item("ul", `${match[1] === " " ? "☐ " : "☑ "}${inline(match[2])}`);
    } else if ((match = line.match(/^[-*] (.*)$/))) {
      item("ul", inline(match[1]));
    } else if ((match = line.match(/^\d+\.\s+(.*)$/))) {
      item("ol", inline(match[1]));
    } else {
      closeList();
      out.push(`<p>${inline(line)}</p>`);
    }
  }
  closeList();
  if (code && (code as string[]).length > 0) flushCode(code);
  return out.join("\n");
}
