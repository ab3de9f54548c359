import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { useTimedMark } from "./useTimedMark";

function Mark() {
  const [mark, show, clear] = useTimedMark<string>(1000);
  return (
    <>
      <span>{mark ?? "none"}</span>
      <button type="button" onClick={() => show("first")} />
      <button type="button" onClick={() => show("second")} />
      <button type="button" onClick={clear} />
    </>
  );
}

const press = (container: HTMLElement, index: number) => act(() => container.querySelectorAll("button")[index].click());

describe("useTimedMark", () => {
  afterEach(() => vi.useRealTimers());

  it("shows a mark for its time, and a new one starts the time over", () => {
    vi.useFakeTimers();
    const view = render(<Mark />);
    expect(view.container.querySelector("span")?.textContent).toBe("none");
    press(view.container, 0);
    act(() => vi.advanceTimersByTime(600));
    press(view.container, 1);
    act(() => vi.advanceTimersByTime(600));
    expect(view.container.querySelector("span")?.textContent).toBe("second");
    act(() => vi.advanceTimersByTime(400));
    expect(view.container.querySelector("span")?.textContent).toBe("none");
    view.unmount();
  });

  it("a cleared mark is gone at once and its time no longer runs", () => {
    vi.useFakeTimers();
    const view = render(<Mark />);
    press(view.container, 0);
    press(view.container, 2);
    expect(view.container.querySelector("span")?.textContent).toBe("none");
    expect(vi.getTimerCount()).toBe(0);
    view.unmount();
  });

  it("leaves no timer behind when the component goes away", () => {
    vi.useFakeTimers();
    const view = render(<Mark />);
    press(view.container, 0);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
