// Calls the newest handler on Escape anywhere in the window while active (a
// dialog's own Escape, where it does more than a plain close). With `alone`,
// the handler hears Escape before every other listener and keeps it from
// them (a dialog opened over a sheet that closes on Escape too).
import { useEffect } from "react";
import { useLatest } from "./useLatest";

export function useEscape(active: boolean, handler: () => void, { alone = false }: { alone?: boolean } = {}) {
  const latest = useLatest(handler);
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (alone) {
        event.stopPropagation();
        event.preventDefault();
      }
      latest.current();
    };
    window.addEventListener("keydown", onKey, alone);
    return () => window.removeEventListener("keydown", onKey, alone);
  }, [active, alone, latest]);
}
