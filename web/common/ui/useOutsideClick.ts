// Closing a menu or list on a press anywhere outside it: while `active`, a
// mouse press on the page outside `ref`'s element calls `onOutside`.
import { type RefObject, useEffect } from "react";
import { useLatest } from "./useLatest";

export function useOutsideClick(ref: RefObject<Element | null>, active: boolean, onOutside: () => void): void {
  const latest = useLatest(onOutside);
  useEffect(() => {
    if (!active) return;
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) latest.current();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [ref, active, latest]);
}
