import { describe, expect, it } from "vitest";
import { type InlineSpan, openableAddress, parseInline, parseMarkdown } from "./markdownBlocks";

const text = (t: string): InlineSpan => ({ kind: "text", text: t });

describe("parseMarkdown: one line each", () => {
  it.each([
    ["# Title", { kind: "heading", level: 1, spans: [text("Title")] }],
    ["## Sub", { kind: "heading", level: 2, spans: [text("Sub")] }],
    ["### Small", { kind: "heading", level: 3, spans: [text("Small")] }],
    ["   ## Indented heading", { kind: "heading", level: 2, spans: [text("Indented heading")] }],
    ["#NoBlank", { kind: "paragraph", spans: [text("#NoBlank")] }],
    ["---", { kind: "rule" }],
    ["***", { kind: "rule" }],
    ["___", { kind: "rule" }],
    ["----", { kind: "paragraph", spans: [text("----")] }],
    ["> quoted", { kind: "quote", spans: [text("quoted")] }],
    ["- [ ] open", { kind: "check", checked: false, spans: [text("open")] }],
    ["- [x] done", { kind: "check", checked: true, spans: [text("done")] }],
    ["- [X] done too", { kind: "check", checked: true, spans: [text("done too")] }],
    ["- [y] not a box", { kind: "bullet", spans: [text("[y] not a box")] }],
    ["- item", { kind: "bullet", spans: [text("item")] }],
    ["* item", { kind: "bullet", spans: [text("item")] }],
    ["12. twelfth", { kind: "numbered", number: "12", spans: [text("twelfth")] }],
    ["007.\tagent", { kind: "numbered", number: "007", spans: [text("agent")] }],
    ["3.no blank", { kind: "paragraph", spans: [text("3.no blank")] }],
    ["plain words", { kind: "paragraph", spans: [text("plain words")] }],
    ["   ", { kind: "gap" }],
  ])("%j", (line, block) => {
    expect(parseMarkdown(line)).toEqual([block]);
  });

  it("renders nothing for absent or empty content", () => {
    expect(parseMarkdown(undefined)).toEqual([]);
    expect(parseMarkdown(null)).toEqual([]);
    expect(parseMarkdown("")).toEqual([]);
  });
});

describe("parseMarkdown: code blocks", () => {
  it("keeps the lines of a fenced block unchanged and ignores text after the fence", () => {
    expect(parseMarkdown("```ts\n  # not a heading\n\tx = 1\n```\nafter")).toEqual([
      { kind: "code", text: "  # not a heading\n\tx = 1" },
      { kind: "paragraph", spans: [text("after")] },
    ]);
  });

  it("shows an unclosed fence's lines as code, and drops an unclosed empty one", () => {
    expect(parseMarkdown("before\n```\nline one\n- line two")).toEqual([
      { kind: "paragraph", spans: [text("before")] },
      { kind: "code", text: "line one\n- line two" },
    ]);
    expect(parseMarkdown("before\n```")).toEqual([{ kind: "paragraph", spans: [text("before")] }]);
  });
});

describe("parseInline", () => {
  it.each([
    ["no forms at all", [text("no forms at all")]],
    ["a **bold** word", [text("a "), { kind: "bold", text: "bold" }, text(" word")]],
    ["an *italic* word", [text("an "), { kind: "italic", text: "italic" }, text(" word")]],
    ["run `npm ci` now", [text("run "), { kind: "code", text: "npm ci" }, text(" now")]],
    [
      "see [docs](https://example.com/a)",
      [text("see "), { kind: "link", text: "docs", href: "https://example.com/a" }],
    ],
    // The bold form is preferred and the text before it is not searched: the italic stays plain.
    ["*first* then **second**", [text("*first* then "), { kind: "bold", text: "second" }]],
    [
      "**a** and *b* and `c`",
      [
        { kind: "bold", text: "a" },
        text(" and "),
        { kind: "italic", text: "b" },
        text(" and "),
        { kind: "code", text: "c" },
      ],
    ],
    ["unclosed **bold", [text("unclosed **bold")]],
  ])("%j", (input, spans) => {
    expect(parseInline(input)).toEqual(spans);
  });

  it.each([
    ["https://example.com/x?y=1", "https://example.com/x?y=1"],
    ["http://example.com", "http://example.com/"],
    ["mailto:someone@example.com", "mailto:someone@example.com"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["java\tscript:alert(1)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["file:///etc/passwd", null],
    ["nemba://auth/callback", null],
    ["/relative/path", null],
    ["tel:+15550100", null],
  ])("a link to %j keeps the address %j", (address, href) => {
    expect(openableAddress(address)).toBe(href);
  });
});
