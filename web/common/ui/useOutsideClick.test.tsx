import { act, useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { useOutsideClick } from "./useOutsideClick";

function Menu({ active, onOutside }: { active: boolean; onOutside: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  useOutsideClick(box, active, onOutside);
  return (
    <div ref={box}>
      <button type="button">inside</button>
    </div>
  );
}

const press = (target: Element) => act(() => void target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));

describe("useOutsideClick", () => {
  it("calls back on a press outside while active, never on one inside or while inactive", () => {
    const onOutside = vi.fn();
    const view = render(<Menu active onOutside={onOutside} />);
    press(view.container.querySelector("button")!);
    expect(onOutside).not.toHaveBeenCalled();
    press(document.body);
    expect(onOutside).toHaveBeenCalledTimes(1);
    view.rerender(<Menu active={false} onOutside={onOutside} />);
    press(document.body);
    expect(onOutside).toHaveBeenCalledTimes(1);
    view.unmount();
    press(document.body);
    expect(onOutside).toHaveBeenCalledTimes(1);
  });
});
