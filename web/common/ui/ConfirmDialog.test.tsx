import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { ConfirmDialog } from "./ConfirmDialog";

const escape = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));

describe("ConfirmDialog", () => {
  it("Escape cancels once while open and does nothing while closed", () => {
    const onCancel = vi.fn();
    const props = { title: "Delete note?", message: "This action cannot be undone.", onConfirm: vi.fn(), onCancel };
    const view = render(<ConfirmDialog open {...props} />);
    escape();
    expect(onCancel).toHaveBeenCalledTimes(1);
    view.rerender(<ConfirmDialog open={false} {...props} />);
    escape();
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(view.container.innerHTML).toBe("");
    view.unmount();
  });

  it("focuses confirm; backdrop, X and cancel cancel; a click in the card does not", () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    const view = render(
      <ConfirmDialog open title="T" message="M" confirmLabel="Delete" onConfirm={onConfirm} onCancel={onCancel} />,
    );
    const button = (name: string) =>
      [...view.container.querySelectorAll("button")].find(
        (b) => (b.textContent || b.getAttribute("aria-label")) === name,
      )!;
    expect(document.activeElement).toBe(button("Delete"));
    act(() => (view.container.querySelector(".confirm-dialog") as HTMLElement).click());
    expect(onCancel).not.toHaveBeenCalled();
    act(() => (view.container.querySelector(".confirm-backdrop") as HTMLElement).click());
    act(() => button("Close").click());
    act(() => button("Cancel").click());
    expect(onCancel).toHaveBeenCalledTimes(3);
    act(() => button("Delete").click());
    expect(onConfirm).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});
