// The two conversions between a summary's markdown and the rich editor's
// HTML. The HTML is made from text whose "&", "<" and ">" are escaped first
// and holds only the editor's own tags, without attributes; it reaches the
// live editor only through adoptEditorHtml, which rebuilds those tags.

const BULLET = /^[-*]\s/;
const NUMBERED = /^\d+\.\s/;

function inlineHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>")
    .replace(/\*(.+?)\*/g, "<em>$1</em>")
    .replace(/`(.+?)`/g, "<code>$1</code>");
}

export function markdownToEditorHtml(markdown: string): string {
  if (!markdown) return "";
  let html = "";
  let list: "ul" | "ol" | null = null;
  const closeList = () => {
    if (list) html += `</${list}>`;
    list = null;
  };
  const item = (kind: "ul" | "ol", text: string) => {
    if (list !== kind) {
      closeList();
      html += `<${kind}>`;
      list = kind;
    }
    html += `<li>${inlineHtml(text)}</li>`;
  };
  for (const raw of markdown.split("\n")) {
    const line = raw.trim();
    if (list && !BULLET.test(line) && !NUMBERED.test(line)) closeList();
    if (line === "") html += "<p><br></p>";
    else if (line.startsWith("### ")) html += `<h3>${inlineHtml(line.slice(4))}</h3>`;
    else if (line.startsWith("## ")) html += `<h2>${inlineHtml(line.slice(3))}</h2>`;
    else if (line.startsWith("# ")) html += `<h1>${inlineHtml(line.slice(2))}</h1>`;
    else if (line.startsWith("> ")) html += `<blockquote><p>${inlineHtml(line.slice(2))}</p></blockquote>`;
    else if (BULLET.test(line)) item("ul", line.slice(2));
    else if (NUMBERED.test(line)) item("ol", line.replace(NUMBERED, ""));
    else html += `<p>${inlineHtml(line)}</p>`;
  }
  closeList();
  return html;
}

const EDITOR_TAGS = new Set([
  "H1",
  "H2",
  "H3",
  "P",
  "DIV",
  "BR",
  "BLOCKQUOTE",
  "UL",
  "OL",
  "LI",
  "STRONG",
  "B",
  "EM",
  "I",
  "CODE",
]);

/** The editor's own elements of a parsed tree, rebuilt without any attribute; other elements give their children. */
function rebuild(source: Node, into: Node) {
  for (const child of source.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      into.appendChild(document.createTextNode(child.textContent ?? ""));
    } else if (child instanceof Element) {
      if (EDITOR_TAGS.has(child.tagName)) {
        const copy = document.createElement(child.tagName.toLowerCase());
        rebuild(child, copy);
        into.appendChild(copy);
      } else {
        rebuild(child, into);
      }
    }
  }
}

/** Fills the editable element with the editor HTML of a summary. */
export function adoptEditorHtml(editor: HTMLElement, html: string) {
  // An inert document: nothing in it loads or runs.
  const parsed = new DOMParser().parseFromString(`<!doctype html><body>${html}`, "text/html");
  const fragment = document.createDocumentFragment();
  rebuild(parsed.body, fragment);
  editor.replaceChildren(fragment);
}

function inlineMarkdown(node: Node): string {
  let out = "";
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      out += child.textContent ?? "";
      continue;
    }
    if (!(child instanceof Element)) continue;
    switch (child.tagName) {
      case "STRONG":
      case "B":
        out += `**${inlineMarkdown(child)}**`;
        break;
      case "EM":
      case "I":
        out += `*${inlineMarkdown(child)}*`;
        break;
      case "CODE":
        out += `\`${child.textContent ?? ""}\``;
        break;
      case "BR":
        out += "\n";
        break;
      case "P":
        out += `${inlineMarkdown(child)}\n`;
        break;
      default:
        out += inlineMarkdown(child);
    }
  }
  return out;
}

// WebKit's list commands put a list inside the paragraph the caret was in
// (<p><ul>…</ul></p>); a block holding blocks is read as those blocks.
const BLOCK_TAGS = new Set(["H1", "H2", "H3", "P", "DIV", "BLOCKQUOTE", "UL", "OL", "LI"]);
const holdsBlocks = (element: Element) => [...element.children].some((child) => BLOCK_TAGS.has(child.tagName));

/** A list's items as "- " or "1. " lines; a list inside an item follows it as lines of its own. */
function listMarkdown(list: Element): string {
  let out = "";
  let position = 0;
  for (const item of list.children) {
    if (item.tagName === "UL" || item.tagName === "OL") {
      out += listMarkdown(item);
      continue;
    }
    if (item.tagName !== "LI") continue;
    position += 1;
    const inline = document.createElement("div");
    const nested: Element[] = [];
    for (const child of [...item.childNodes]) {
      if (child instanceof Element && (child.tagName === "UL" || child.tagName === "OL")) nested.push(child);
      else inline.appendChild(child.cloneNode(true));
    }
    const text = inlineMarkdown(inline).replace(/\n+$/, "").replace(/\n/g, " ");
    // The empty item that Enter leaves at a list's end holds nothing to keep.
    if (text.trim()) out += `${list.tagName === "UL" ? "- " : `${position}. `}${text}\n`;
    else position -= 1;
    for (const inner of nested) out += listMarkdown(inner);
  }
  return out;
}

function blocksMarkdown(container: Node): string {
  let out = "";
  for (const node of container.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      out += node.textContent ?? "";
      continue;
    }
    if (!(node instanceof Element)) continue;
    switch (node.tagName) {
      case "H1":
        out += `# ${inlineMarkdown(node)}\n`;
        break;
      case "H2":
        out += `## ${inlineMarkdown(node)}\n`;
        break;
      case "H3":
        out += `### ${inlineMarkdown(node)}\n`;
        break;
      case "P":
      case "DIV":
      case "LI":
        if (holdsBlocks(node)) {
          const inner = blocksMarkdown(node);
          out += inner.endsWith("\n") ? inner : `${inner}\n`;
        } else if (node.tagName === "LI") {
          out += `- ${inlineMarkdown(node).replace(/\n+$/, "")}\n`;
        } else {
          out += `${inlineMarkdown(node)}\n`;
        }
        break;
      case "BLOCKQUOTE": {
        // The quote's own closing paragraph break would otherwise leave an empty "> " line.
        const quoted = holdsBlocks(node) ? blocksMarkdown(node) : inlineMarkdown(node);
        out += `> ${quoted.replace(/\n+$/, "").replace(/\n/g, "\n> ")}\n`;
        break;
      }
      case "UL":
      case "OL":
        if (out && !out.endsWith("\n")) out += "\n";
        out += listMarkdown(node);
        break;
      case "BR":
        out += "\n";
        break;
      case "STRONG":
      case "B":
        out += `**${inlineMarkdown(node)}**`;
        break;
      case "EM":
      case "I":
        out += `*${inlineMarkdown(node)}*`;
        break;
      case "CODE":
        out += `\`${node.textContent ?? ""}\``;
        break;
      default:
        out += inlineMarkdown(node);
    }
  }
  return out;
}

export function editorHtmlToMarkdown(editor: Node): string {
  return blocksMarkdown(editor)
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}
