import { describe, expect, it } from "vitest";
import { adoptEditorHtml, editorHtmlToMarkdown, markdownToEditorHtml } from "./editorConversions";

function editorOf(html: string): HTMLElement {
  const editor = document.createElement("div");
  adoptEditorHtml(editor, html);
  return editor;
}

describe("markdownToEditorHtml", () => {
  it.each([
    ["", ""],
    ["# One\n## Two\n### Three", "<h1>One</h1><h2>Two</h2><h3>Three</h3>"],
    ["> said", "<blockquote><p>said</p></blockquote>"],
    ["a\n\nb", "<p>a</p><p><br></p><p>b</p>"],
    ["- one\n* two\n1. first", "<ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>"],
    ["3. c\n- d\nafter", "<ol><li>c</li></ol><ul><li>d</li></ul><p>after</p>"],
    ["  indented  ", "<p>indented</p>"],
    ["**b** *i* `c`", "<p><strong>b</strong> <em>i</em> <code>c</code></p>"],
    ["<script>alert(1)</script> & <b>", "<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;</p>"],
  ])("%j", (markdown, html) => {
    expect(markdownToEditorHtml(markdown)).toBe(html);
  });
});

describe("editorHtmlToMarkdown", () => {
  it.each([
    ["<h1>One</h1><h2>Two</h2><h3>Three</h3>", "# One\n## Two\n### Three"],
    ["<p><strong>b</strong> <b>b2</b> <em>i</em> <i>i2</i> <code>c</code></p>", "**b** **b2** *i* *i2* `c`"],
    ["<ol><li>x</li><li>y</li><li>z</li></ol>", "1. x\n2. y\n3. z"],
    ["<ul><li>x</li><li>y</li></ul>", "- x\n- y"],
    ["<blockquote>one<br>two</blockquote>", "> one\n> two"],
    ["<p>a</p><p><br></p><p><br></p><p><br></p><p>b</p>", "a\n\nb"],
    ["<div>plain</div><span>inline</span>", "plain\ninline"],
  ])("%j", (html, markdown) => {
    expect(editorHtmlToMarkdown(editorOf(html))).toBe(markdown);
  });

  it("renumbers a numbered list from 1 whatever the markdown said", () => {
    expect(editorHtmlToMarkdown(editorOf(markdownToEditorHtml("5. a\n9. b\n2. c")))).toBe("1. a\n2. b\n3. c");
  });

  it.each([10, 100])("a saved list of %i numbered items comes back as one list", (count) => {
    const html = `<ol>${Array.from({ length: count }, (_, k) => `<li>item ${k}</li>`).join("")}</ol>`;
    expect(markdownToEditorHtml(editorHtmlToMarkdown(editorOf(html)))).toBe(html);
  });

  it("keeps a quote between paragraphs without an empty quote line", () => {
    expect(editorHtmlToMarkdown(editorOf(markdownToEditorHtml("before\n> quoted\nafter")))).toBe(
      "before\n> quoted\nafter",
    );
  });
});

describe("lists that the web view's editing puts inside other blocks", () => {
  // Built node by node: an HTML parser would close the paragraph before the list.
  type Tree = string | [string, ...Tree[]];
  const build = (tree: Tree): Node => {
    if (typeof tree === "string") return document.createTextNode(tree);
    const [tag, ...children] = tree;
    const element = document.createElement(tag);
    for (const child of children) element.appendChild(build(child));
    return element;
  };
  const editorWith = (...trees: Tree[]) => {
    const editor = document.createElement("div");
    for (const tree of trees) editor.appendChild(build(tree));
    return editor;
  };

  it.each<[string, Tree[], string]>([
    ["a bulleted list in a paragraph", [["p", ["ul", ["li", "first item"]]]], "- first item"],
    ["a numbered list in a division", [["div", ["ol", ["li", "a"], ["li", "b"]]]], "1. a\n2. b"],
    [
      "text before a list in one paragraph, then a paragraph",
      [
        ["p", "intro", ["ul", ["li", "x"]]],
        ["p", "after"],
      ],
      "intro\n- x\nafter",
    ],
    ["the empty item that Enter leaves", [["p", ["ul", ["li", "a"], ["li", ["br"]]]]], "- a"],
    ["a list inside an item", [["ul", ["li", "a", ["ul", ["li", "b"]]]]], "- a\n- b"],
    ["a list in a quote", [["blockquote", ["ul", ["li", "q"]]]], "> - q"],
    ["a formatted item in a nested list", [["p", ["div", ["ol", ["li", ["b", "bold"], " rest"]]]]], "1. **bold** rest"],
  ])("%s", (_, trees, markdown) => {
    expect(editorHtmlToMarkdown(editorWith(...trees))).toBe(markdown);
  });

  it("comes back as the lists it was", () => {
    const markdown = editorHtmlToMarkdown(
      editorWith(["p", ["ul", ["li", "one"], ["li", "two"]]], ["p", ["ol", ["li", "three"]]]),
    );
    expect(markdownToEditorHtml(markdown)).toBe("<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol>");
  });
});

describe("adoptEditorHtml", () => {
  it("keeps only the editor's own elements, without attributes", () => {
    const editor = editorOf(
      '<p class="x" onclick="alert(1)">a<img src=x onerror="alert(2)"><script>alert(3)</script><strong style="color:red">b</strong></p>',
    );
    expect(editor.innerHTML).toBe("<p>aalert(3)<strong>b</strong></p>");
  });
});
