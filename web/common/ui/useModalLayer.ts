// What a dialog or sheet over the page does with the keyboard while active:
// it takes focus (unless something inside already has it), keeps Tab and
// Shift+Tab cycling inside, calls onEscape on Escape, and on closing gives
// focus back to where it was before. With several open, only the one opened
// last hears the keys.
import { type RefObject, useEffect } from "react";
import { useLatest } from "./useLatest";

const openLayers: object[] = [];

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[contenteditable=true]",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

/** The elements Tab stops at inside `root`, in order (those drawn, where the browser can tell). */
function focusablesIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => !el.closest("[inert]") && (el.checkVisibility?.() ?? true),
  );
}

export interface ModalLayerOptions {
  active?: boolean;
  /** Escape's press; without it Escape passes through. */
  onEscape?: () => void;
  /** While set, Escape is kept from others but does nothing here (a dialog of its own is in charge). */
  escapeHeld?: boolean;
}

export function useModalLayer(
  ref: RefObject<HTMLElement | null>,
  { active = true, onEscape, escapeHeld = false }: ModalLayerOptions = {},
) {
  const escape = useLatest(onEscape);
  const held = useLatest(escapeHeld);

  useEffect(() => {
    const root = ref.current;
    if (!active || !root) return;
    const me = {};
    openLayers.push(me);
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!root.contains(document.activeElement)) (focusablesIn(root)[0] ?? root).focus();

    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || openLayers.at(-1) !== me) return;
      if (event.key === "Escape" && escape.current) {
        event.preventDefault();
        if (!held.current) escape.current();
      } else if (event.key === "Tab") {
        const stops = focusablesIn(root);
        const at = stops.indexOf(document.activeElement as HTMLElement);
        const wrapTo = event.shiftKey
          ? at <= 0
            ? stops.at(-1)
            : null
          : at === stops.length - 1 || at < 0
            ? stops[0]
            : null;
        if (stops.length === 0 || wrapTo) {
          event.preventDefault();
          (wrapTo ?? root).focus();
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      openLayers.splice(openLayers.indexOf(me), 1);
      // Given back only where focus was left inside the layer or dropped with it.
      const now = document.activeElement;
      if (opener?.isConnected && (!now || now === document.body || root.contains(now))) opener.focus();
    };
  }, [ref, active, escape, held]);
}
