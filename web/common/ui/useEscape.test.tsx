import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { useEscape } from "./useEscape";

function Listener({ active, alone, onEscape }: { active: boolean; alone?: boolean; onEscape: () => void }) {
  useEscape(active, onEscape, { alone });
  return null;
}

const escape = () =>
  act(() => void document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));

describe("useEscape", () => {
  const sheet = vi.fn();
  const onSheetKey = (event: KeyboardEvent) => event.key === "Escape" && sheet();
  afterEach(() => {
    window.removeEventListener("keydown", onSheetKey);
    sheet.mockReset();
  });

  it.each([
    ["shared with the window's other listeners", false, 1],
    ["kept from them when alone", true, 0],
  ])("Escape is %s, and heard only while active", (_name, alone, sheetCalls) => {
    window.addEventListener("keydown", onSheetKey);
    const onEscape = vi.fn();
    const view = render(<Listener active alone={alone} onEscape={onEscape} />);
    escape();
    expect(onEscape).toHaveBeenCalledTimes(1);
    expect(sheet).toHaveBeenCalledTimes(sheetCalls);
    view.rerender(<Listener active={false} alone={alone} onEscape={onEscape} />);
    escape();
    expect(onEscape).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});
