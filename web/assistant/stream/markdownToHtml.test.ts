import { describe, expect, it } from "vitest";
import { markdownToHtml } from "./markdownToHtml";

describe("markdownToHtml", () => {
  it.each([
    ["", ""],
    ["a*b*", "<p>a<em>b</em></p>"],
    ["**bold** and *it*", "<p><strong>bold</strong> and <em>it</em></p>"],
    ["<b>'x' & \"y\"</b>", "<p>&lt;b&gt;&#39;x&#39; &amp; &quot;y&quot;&lt;/b&gt;</p>"],
    ["see [site](https://a.test/x)", '<p>see <a href="https://a.test/x">site</a></p>'],
    [
      "[run](JavaScript:alert.call) [file](file:///etc/passwd) [mail](mailto:a@b.test)",
      '<p>run file <a href="mailto:a@b.test">mail</a></p>',
    ],
    ["- [x] done\n- [ ] open", "<ul>\n<li>☑ done</li>\n<li>☐ open</li>\n</ul>"],
    ["- a\n* b\nafter", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<p>after</p>"],
    ["1. one\n2.  two\n- x", "<ol>\n<li>one</li>\n<li>two</li>\n</ol>\n<ul>\n<li>x</li>\n</ul>"],
    ["# H1\n## H2\n### H3\n#### H4", "<h1>H1</h1>\n<h2>H2</h2>\n<h3>H3</h3>\n<p>#### H4</p>"],
    ["- a\n\n---", "<ul>\n<li>a</li>\n</ul>\n<hr>"],
  ])("%j", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });

  it("styles quotes, code spans and code blocks inline", () => {
    const html = markdownToHtml("> said `x`\n```\n<tag>\n  kept\n```\n```\nopen");
    expect(html).toMatch(
      /^<blockquote style="border-left:3px solid #999;[^"]*">said <code style="font-family:ui-monospace[^"]*">x<\/code><\/blockquote>/,
    );
    expect(html).toContain(">&lt;tag&gt;\n  kept</pre>");
    expect(html.endsWith(">open</pre>")).toBe(true);
    expect(html.match(/<pre /g)).toHaveLength(2);
  });
});
