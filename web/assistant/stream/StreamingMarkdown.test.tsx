import { describe, expect, it } from "vitest";
import { render } from "../../testing/render";

import { StreamingMarkdown } from "./StreamingMarkdown";

describe("StreamingMarkdown", () => {
  it("shows a caret only while streaming, and the whole answer after", () => {
    const view = render(<StreamingMarkdown content="**Done**" isStreaming />);
    expect(view.container.querySelector(".streaming-caret")).not.toBeNull();
    view.rerender(<StreamingMarkdown content="**Done**" isStreaming={false} />);
    expect(view.container.querySelector(".streaming-caret")).toBeNull();
    expect(view.container.querySelector("strong")?.textContent).toBe("Done");
    view.unmount();
  });
});
