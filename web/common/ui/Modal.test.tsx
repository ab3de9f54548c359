import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { DialogHeader } from "./DialogHeader";
import { Modal } from "./Modal";

const press = (key: string, shiftKey = false) =>
  act(
    () =>
      void (document.activeElement ?? document.body).dispatchEvent(
        new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true }),
      ),
  );
const focused = () => document.activeElement?.textContent || document.activeElement?.getAttribute("aria-label");
const dialogs = () => [...document.querySelectorAll<HTMLElement>('[role="dialog"]')];

/** A page with a button that opens a dialog of two buttons (and, inside it, a second dialog). */
function Page({ escapeHeld = false, field = false }: { escapeHeld?: boolean; field?: boolean }) {
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <Modal label="Outer label" onClose={() => setOpen(false)} escapeHeld={escapeHeld}>
          <DialogHeader title="Outer title" onClose={() => setOpen(false)} />
          {/* biome-ignore lint/a11y/noAutofocus: the case under test */}
          {field && <input aria-label="Name" autoFocus />}
          <button type="button" onClick={() => setInner(true)}>
            Inner
          </button>
          {inner && (
            <Modal label="Inner" onClose={() => setInner(false)}>
              <button type="button">Only</button>
            </Modal>
          )}
        </Modal>
      )}
    </>
  );
}

function openPage(props: Parameters<typeof Page>[0] = {}) {
  const view = render(<Page {...props} />);
  const opener = view.container.querySelector("button")!;
  act(() => opener.focus());
  act(() => opener.click());
  return { view, opener };
}

describe("Modal", () => {
  let unmount: (() => void) | undefined;
  afterEach(() => {
    unmount?.();
    unmount = undefined;
  });

  it("is a modal dialog named by its title, takes focus and gives it back to its opener on Escape", () => {
    const { view, opener } = openPage();
    unmount = view.unmount;
    const [dialog] = dialogs();
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("Outer title");
    expect(focused()).toBe("Close");
    press("Escape");
    expect(dialogs()).toHaveLength(0);
    expect(document.activeElement).toBe(opener);
  });

  it("keeps its label as its one name where its steps' titles must not name it", () => {
    const view = render(
      <Modal label="Pick one" onClose={() => {}} namedByTitle={false}>
        <DialogHeader title="Step two" />
      </Modal>,
    );
    unmount = view.unmount;
    expect(dialogs()[0].getAttribute("aria-labelledby")).toBeNull();
    expect(dialogs()[0].getAttribute("aria-label")).toBe("Pick one");
  });

  it("leaves focus on a field that took it itself", () => {
    const { view } = openPage({ field: true });
    unmount = view.unmount;
    expect(focused()).toBe("Name");
  });

  it.each([
    ["Tab from the last control goes to the first", "Inner", false, "Close"],
    ["Shift+Tab from the first goes to the last", "Close", true, "Inner"],
  ])("%s", (_case, from, shift, to) => {
    const { view } = openPage();
    unmount = view.unmount;
    const start = [...dialogs()[0].querySelectorAll("button")].find(
      (b) => (b.textContent || b.getAttribute("aria-label")) === from,
    )!;
    act(() => start.focus());
    press("Tab", shift);
    expect(focused()).toBe(to);
  });

  it("with a dialog over it, leaves Tab and Escape to that one, then takes focus back", () => {
    const { view } = openPage();
    unmount = view.unmount;
    const inner = [...dialogs()[0].querySelectorAll("button")].find((b) => b.textContent === "Inner")!;
    act(() => inner.focus());
    act(() => inner.click());
    expect(focused()).toBe("Only");
    press("Tab");
    expect(focused()).toBe("Only");
    press("Escape");
    expect(dialogs()).toHaveLength(1);
    expect(document.activeElement).toBe(inner);
  });

  it("stays open on Escape while held, and keeps the key from the page", () => {
    const page = vi.fn();
    const { view } = openPage({ escapeHeld: true });
    unmount = view.unmount;
    window.addEventListener("keydown", page);
    press("Escape");
    window.removeEventListener("keydown", page);
    expect(dialogs()).toHaveLength(1);
    expect(page.mock.calls[0][0].defaultPrevented).toBe(true);
  });
});
