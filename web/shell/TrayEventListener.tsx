// Joins the native tray to the web UI: "nemba:tray:settings" opens Settings;
// "nemba:tray:quick-note" goes to the recorder's quick-note handler, which
// joins with the recording controller (until then the event is not acted on).
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { isDesktopShell, listen, type Unlisten } from "./native";

export type QuickNoteHandler = (payload: unknown) => void | Promise<void>;

export function TrayEventListener({ onQuickNote }: { onQuickNote?: QuickNoteHandler }) {
  const navigate = useNavigate();
  const latest = useRef({ navigate, onQuickNote });
  latest.current = { navigate, onQuickNote };

  useEffect(() => {
    if (!isDesktopShell()) return;
    let unmounted = false;
    const stops: Unlisten[] = [];
    const keep = (pending: Promise<Unlisten>) =>
      pending.then(
        (stop) => (unmounted ? stop() : stops.push(stop)),
        () => undefined,
      );
    keep(listen("nemba:tray:quick-note", (payload) => void latest.current.onQuickNote?.(payload)));
    keep(listen("nemba:tray:settings", () => latest.current.navigate("/settings")));
    return () => {
      unmounted = true;
      stops.forEach((stop) => stop());
    };
  }, []);
  return null;
}
