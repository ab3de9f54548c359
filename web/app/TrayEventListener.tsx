// Joins the native tray to the web UI: "nemba:tray:settings" opens Settings;
// "nemba:tray:quick-note" starts a note or opens the running recording's
// overlay through the recorder, once the recording controller provides one
// (without it the event is not acted on).
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useLatest } from "../common/ui/useLatest";
import { nativeEvents } from "../shell/catalogue";
import { isDesktopShell, listenAll, on } from "../shell/native";
import { createQuickNoteHandler, type QuickNoteRecorder } from "./quickNote";

export interface TrayEventListenerProps<E> {
  recorder?: QuickNoteRecorder<E> | null;
  getEventById?: (id: string) => Promise<E | null>;
}

export function TrayEventListener<E>({ recorder = null, getEventById }: TrayEventListenerProps<E>) {
  const navigate = useNavigate();
  const latest = useLatest({ navigate, recorder, getEventById });

  useEffect(() => {
    if (!isDesktopShell()) return;
    const onQuickNote = createQuickNoteHandler<E>({
      recorder: () => latest.current.recorder,
      getEventById: async (id) => (latest.current.getEventById ? latest.current.getEventById(id) : null),
    });
    return listenAll([
      on(nativeEvents.trayQuickNote, (payload) => void onQuickNote(payload)),
      on(nativeEvents.traySettings, () => latest.current.navigate("/settings")),
    ]);
  }, [latest]);
  return null;
}
