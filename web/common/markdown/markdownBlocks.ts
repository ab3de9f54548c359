// The markdown subset that summaries, answers and shared notes are written
// in, read into plain records. Rendering them (MarkdownView) makes React
// elements from these records only, so no text ever becomes markup.

export type InlineSpan =
  | { kind: "text"; text: string }
  | { kind: "bold"; text: string }
  | { kind: "italic"; text: string }
  | { kind: "code"; text: string }
  /** href is set only for an address the program may open; otherwise the link is shown as its text. */
  | { kind: "link"; text: string; href: string | null };

export type MarkdownBlock =
  | { kind: "code"; text: string }
  | { kind: "gap" }
  | { kind: "heading"; level: 1 | 2 | 3; spans: InlineSpan[] }
  | { kind: "rule" }
  | { kind: "quote"; spans: InlineSpan[] }
  | { kind: "check"; checked: boolean; spans: InlineSpan[] }
  | { kind: "bullet"; spans: InlineSpan[] }
  | { kind: "numbered"; number: string; spans: InlineSpan[] }
  | { kind: "paragraph"; spans: InlineSpan[] };

const OPENABLE_PROTOCOLS = new Set(["http:", "https:", "mailto:"]);

/**
 * The address a link may carry (as the browser will read it), or null for anything but http, https and mailto.
 * @internal
 */
export function openableAddress(address: string): string | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null; // relative or malformed: nothing to open
  }
  return OPENABLE_PROTOCOLS.has(url.protocol) ? url.href : null;
}

// In order of preference: the first form found anywhere in the text wins.
const INLINE_FORMS: { pattern: RegExp; span: (m: RegExpExecArray) => InlineSpan }[] = [
  { pattern: /\*\*(.+?)\*\*/, span: (m) => ({ kind: "bold", text: m[1] }) },
  { pattern: /\*(.+?)\*/, span: (m) => ({ kind: "italic", text: m[1] }) },
  { pattern: /`(.+?)`/, span: (m) => ({ kind: "code", text: m[1] }) },
  { pattern: /\[([^\]]+)\]\(([^)\s]+)\)/, span: (m) => ({ kind: "link", text: m[1], href: openableAddress(m[2]) }) },
];

/** @internal */
export function parseInline(text: string): InlineSpan[] {
  const spans: InlineSpan[] = [];
  let rest = text;
  while (rest) {
    let found: { match: RegExpExecArray; span: InlineSpan } | null = null;
    for (const form of INLINE_FORMS) {
      const match = form.pattern.exec(rest);
      if (match) {
        found = { match, span: form.span(match) };
        break;
      }
    }
    if (!found) {
      spans.push({ kind: "text", text: rest });
      break;
    }
    // The text before the span is plain: it is not searched for other forms.
    if (found.match.index > 0) spans.push({ kind: "text", text: rest.slice(0, found.match.index) });
    spans.push(found.span);
    rest = rest.slice(found.match.index + found.match[0].length);
  }
  return spans;
}

const FENCE = "```";
const RULES = new Set(["---", "***", "___"]);
const CHECK = /^- \[(.)\] /;
const NUMBERED = /^(\d+)\.\s+(.+)$/;

function lineBlock(line: string): MarkdownBlock {
  if (line === "") return { kind: "gap" };
  if (line.startsWith("### ")) return { kind: "heading", level: 3, spans: parseInline(line.slice(4)) };
  if (line.startsWith("## ")) return { kind: "heading", level: 2, spans: parseInline(line.slice(3)) };
  if (line.startsWith("# ")) return { kind: "heading", level: 1, spans: parseInline(line.slice(2)) };
  if (RULES.has(line)) return { kind: "rule" };
  if (line.startsWith("> ")) return { kind: "quote", spans: parseInline(line.slice(2)) };
  const check = CHECK.exec(line);
  if (check && [" ", "x", "X"].includes(check[1])) {
    return { kind: "check", checked: check[1].trim() !== "", spans: parseInline(line.slice(check[0].length)) };
  }
  if (line.startsWith("- ") || line.startsWith("* ")) return { kind: "bullet", spans: parseInline(line.slice(2)) };
  const numbered = NUMBERED.exec(line);
  if (numbered) return { kind: "numbered", number: numbered[1], spans: parseInline(numbered[2]) };
  return { kind: "paragraph", spans: parseInline(line) };
}

export function parseMarkdown(content: string | null | undefined): MarkdownBlock[] {
  if (!content) return [];
  const blocks: MarkdownBlock[] = [];
  let code: string[] | null = null;
  for (const raw of content.split("\n")) {
    const line = raw.trimStart();
    if (line.startsWith(FENCE)) {
      if (code) blocks.push({ kind: "code", text: code.join("\n") });
      code = code ? null : [];
      continue;
    }
    if (code) code.push(raw);
    else blocks.push(lineBlock(line));
  }
  if (code && code.length > 0) blocks.push({ kind: "code", text: code.join("\n") });
  return blocks;
}
