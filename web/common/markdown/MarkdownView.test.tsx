import { describe, expect, it } from "vitest";
import { render } from "../../testing/render";
import { MarkdownView } from "./MarkdownView";

describe("MarkdownView", () => {
  it("renders hostile markdown as inert text", () => {
    const hostile = [
      "<script>window.__pwned = 1</script>",
      '<img src=x onerror="window.__pwned = 2">',
      "**<b onmouseover=alert(1)>bold</b>**",
      "[click me](javascript:window.__pwned=3)",
      "[data](data:text/html;base64,PHNjcmlwdD4=)",
    ].join("\n");
    const { container, unmount } = render(<MarkdownView content={hostile} />);
    expect(container.querySelectorAll("script, img, b")).toHaveLength(0);
    for (const element of container.querySelectorAll("*")) {
      expect([...element.attributes].map((a) => a.name).filter((n) => n.startsWith("on"))).toEqual([]);
    }
    expect(container.querySelectorAll("a")).toHaveLength(0);
    expect(container.textContent).toContain("<script>window.__pwned = 1</script>");
    expect(container.textContent).toContain('<img src=x onerror="window.__pwned = 2">');
    expect(container.textContent).toContain("click me");
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
    unmount();
  });

  it("opens an allowed link in a new window without opener or referrer", () => {
    const { container, unmount } = render(
      <MarkdownView content="[site](https://example.com) and [mail](mailto:a@example.com)" />,
    );
    const links = [...container.querySelectorAll("a")];
    expect(links.map((a) => [a.getAttribute("href"), a.target, a.rel])).toEqual([
      ["https://example.com/", "_blank", "noopener noreferrer"],
      ["mailto:a@example.com", "_blank", "noopener noreferrer"],
    ]);
    unmount();
  });

  it("shows headings, ticked boxes struck through and numbers as written", () => {
    const { container, unmount } = render(
      <MarkdownView className="summary" content={"  # Plan\n- [X] booked\n7. seventh"} />,
    );
    expect(container.firstElementChild?.className).toBe("markdown summary");
    expect(container.querySelector("h1")?.textContent).toBe("Plan");
    const box = container.querySelector<HTMLInputElement>(".md-check input")!;
    expect(box.checked).toBe(true);
    expect(container.querySelector(".md-check.checked")).not.toBeNull();
    expect(container.textContent).toContain("7.seventh");
    unmount();
  });

  it("renders nothing without content", () => {
    const { container, unmount } = render(<MarkdownView content="" />);
    expect(container.innerHTML).toBe("");
    unmount();
  });
});
