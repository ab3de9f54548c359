import { act, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { useMenu } from "./useMenu";

const press = (key: string) =>
  act(
    () =>
      void document.activeElement?.dispatchEvent(
        new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }),
      ),
  );
const focused = () => document.activeElement?.textContent;

function Menu({ onPick, onPageKey }: { onPick: (name: string) => void; onPageKey: () => void }) {
  const [open, setOpen] = useState(false);
  const { box, button, list, choose } = useMenu(open, () => setOpen(false));
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: stands for a page that hears keys
    <div onKeyDown={onPageKey}>
      <div ref={box}>
        <button type="button" ref={button} onClick={() => setOpen((o) => !o)}>
          Actions
        </button>
        {open && (
          <div role="menu" {...list}>
            {["Edit", "Share", "Delete"].map((name) => (
              <button key={name} type="button" role="menuitem" onClick={choose(() => onPick(name))}>
                {name}
              </button>
            ))}
          </div>
        )}
      </div>
      <button type="button">Elsewhere</button>
    </div>
  );
}

function openMenu() {
  const onPick = vi.fn();
  const onPageKey = vi.fn();
  const view = render(<Menu onPick={onPick} onPageKey={onPageKey} />);
  const [button, elsewhere] = [...view.container.querySelectorAll("button")];
  act(() => button.focus());
  act(() => button.click());
  return { view, button, elsewhere, onPick, onPageKey };
}
const isOpen = () => document.querySelector('[role="menu"]') !== null;

describe("useMenu", () => {
  it("focuses the first entry on opening; arrows, Home and End move and wrap", () => {
    const { view } = openMenu();
    const moves: [string, string][] = [
      ["ArrowDown", "Share"],
      ["ArrowDown", "Delete"],
      ["ArrowDown", "Edit"],
      ["ArrowUp", "Delete"],
      ["Home", "Edit"],
      ["End", "Delete"],
    ];
    expect(focused()).toBe("Edit");
    for (const [key, to] of moves) {
      press(key);
      expect(focused(), key).toBe(to);
    }
    view.unmount();
  });

  it("closes on Escape, keeps the key from the page and gives focus back to its button", () => {
    const { view, button, onPageKey } = openMenu();
    press("Escape");
    expect(isOpen()).toBe(false);
    expect(document.activeElement).toBe(button);
    expect(onPageKey).not.toHaveBeenCalled();
    view.unmount();
  });

  it("closes on Escape where focus was dropped on the page, giving focus back to its button", () => {
    const { view, button } = openMenu();
    act(() => (document.activeElement as HTMLElement).blur());
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true })));
    expect(isOpen()).toBe(false);
    expect(document.activeElement).toBe(button);
    view.unmount();
  });

  it("an entry chosen closes the menu, gives focus back to its button and acts", () => {
    const { view, button, onPick } = openMenu();
    press("ArrowDown");
    act(() => (document.activeElement as HTMLButtonElement).click());
    expect(onPick).toHaveBeenCalledWith("Share");
    expect(isOpen()).toBe(false);
    expect(document.activeElement).toBe(button);
    view.unmount();
  });

  it("closes when focus moves outside it", () => {
    const { view, elsewhere } = openMenu();
    act(() => elsewhere.focus());
    expect(isOpen()).toBe(false);
    view.unmount();
  });
});
