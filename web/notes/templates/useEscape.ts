// An Escape handler of its own for a dialog whose Escape does more than close
// it (the dialog's modal is told to hold Escape meanwhile).
import { useEffect } from "react";
import { useLatest } from "../../common/useLatest";

export function useEscape(active: boolean, handler: () => void) {
  const latest = useLatest(handler);
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") latest.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, latest]);
}
