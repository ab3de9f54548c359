import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { AlertProvider, type ShowAlert, useAlert } from "./AlertProvider";

let showAlert: ShowAlert;
const keep = (value: ShowAlert) => {
  showAlert = value;
};
function Grab() {
  keep(useAlert());
  return <button type="button">before</button>;
}

const shown = () => document.querySelector('[role="alertdialog"]');
const ok = () => [...document.querySelectorAll("button")].find((b) => b.textContent === "OK")!;

describe("AlertProvider", () => {
  it("shows each message in turn with its OK focused, and gives the focus back", () => {
    const view = render(
      <AlertProvider>
        <Grab />
      </AlertProvider>,
    );
    const before = view.container.querySelector("button")!;
    before.focus();
    act(() => {
      showAlert("First failure.");
      showAlert("Second failure.");
    });
    expect(shown()?.textContent).toContain("First failure.");
    expect(shown()?.getAttribute("aria-label")).toBe("First failure.");
    expect(document.activeElement).toBe(ok());
    act(() => ok().click());
    expect(shown()?.textContent).toContain("Second failure.");
    expect(document.activeElement).toBe(ok());
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(shown()).toBeNull();
    expect(document.activeElement).toBe(before);
    view.unmount();
  });

  it("outside the provider a message is logged, never lost in silence", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const view = render(<Grab />);
    showAlert("Nobody shows this.");
    expect(error).toHaveBeenCalledWith(expect.stringContaining("[alert]"), "Nobody shows this.");
    error.mockRestore();
    view.unmount();
  });
});
