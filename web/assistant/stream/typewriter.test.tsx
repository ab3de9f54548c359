import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { typewriterStep, useTypewriterText } from "./useTypewriterText";

describe("typewriterStep", () => {
  it.each([
    [0, 16, 1],
    [10, 16, 2],
    [1000, 16, 10],
    [1000, 1000, 600],
  ])("backlog %i over %i ms adds %i", (backlog, elapsed, step) => {
    expect(typewriterStep(backlog, elapsed)).toBe(step);
  });
});

function Shown({ text, streaming }: { text: string; streaming: boolean }) {
  return <span>{useTypewriterText(text, streaming)}</span>;
}

describe("useTypewriterText", () => {
  let now = 0;
  let frames: FrameRequestCallback[] = [];
  beforeEach(() => {
    now = 0;
    frames = [];
    vi.spyOn(performance, "now").mockImplementation(() => now);
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });
  const frame = (ms: number) =>
    act(() => {
      now += ms;
      const pending = frames;
      frames = [];
      pending.forEach((callback) => callback(now));
    });

  it("starts from nothing while streaming, grows per frame, and shows everything when streaming ends", () => {
    const text = "x".repeat(100);
    const view = render(<Shown text={text} streaming />);
    expect(view.container.textContent).toBe("");
    frame(100);
    expect(view.container.textContent).toHaveLength(typewriterStep(100, 100));
    frame(1000);
    expect(view.container.textContent).toBe(text);
    view.rerender(<Shown text={`${text}, more`} streaming={false} />);
    expect(view.container.textContent).toBe(`${text}, more`);
    view.unmount();
  });

  it("starts again from empty when streaming restarts with a shorter text", () => {
    const view = render(<Shown text="a long first answer" streaming={false} />);
    view.rerender(<Shown text="new" streaming />);
    expect(view.container.textContent).toBe("");
    view.unmount();
  });
});
