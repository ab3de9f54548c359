// Calls the newest handler on Escape anywhere in the window while active (a
// dialog's own Escape, where it does more than a plain close).
import { useEffect } from "react";
import { useLatest } from "./useLatest";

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
