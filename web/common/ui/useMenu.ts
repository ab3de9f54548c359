// A menu button and its list, for the keyboard as for the mouse: on opening,
// the first entry takes focus; the arrow keys, Home and End move between the
// entries; Escape closes the list and gives focus back to its button, and so
// does choosing an entry (Escape also where focus was dropped, a press on the
// list's padding having left it on the page). Focus moving elsewhere (Tab) or
// a press outside the box closes it too.
import { type FocusEvent, type KeyboardEvent, useEffect, useRef } from "react";
import { useEscape } from "./useEscape";
import { useLatest } from "./useLatest";
import { useOutsideClick } from "./useOutsideClick";

const ENTRIES = '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]';

export function useMenu(open: boolean, onClose: () => void) {
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const close = useLatest(onClose);
  useOutsideClick(box, open, onClose);

  const closeToButton = () => {
    button.current?.focus();
    close.current();
  };
  // Inside the list its own handler has the key first and keeps it from the page.
  useEscape(open, closeToButton);

  useEffect(() => {
    if (open) list.current?.querySelector<HTMLElement>(ENTRIES)?.focus();
  }, [open]);

  const onKeyDown = (event: KeyboardEvent) => {
    const entries = [...(list.current?.querySelectorAll<HTMLElement>(ENTRIES) ?? [])];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const next: Record<string, number> = {
      ArrowDown: (at + 1) % entries.length,
      ArrowUp: (at - 1 + entries.length) % entries.length,
      Home: 0,
      End: entries.length - 1,
    };
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      closeToButton();
    } else if (event.key in next && entries.length > 0) {
      event.preventDefault();
      entries[next[event.key]].focus();
    }
  };

  const onBlur = (event: FocusEvent) => {
    const to = event.relatedTarget as Node | null;
    if (to && !box.current?.contains(to)) close.current();
  };

  /** An entry's press: the list closes, focus goes back to the button, then the entry acts. */
  const choose = (action: () => void) => () => {
    closeToButton();
    action();
  };

  return { box, button, list: { ref: list, onKeyDown, onBlur }, choose };
}
