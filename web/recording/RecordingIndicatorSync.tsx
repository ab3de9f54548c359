// Keeps the indicator window in step with the controller: opens it while a
// recording runs, pushes the state, and carries out its buttons' commands.
import { useEffect, useRef } from "react";
import { windowEvents } from "../shell/catalogue";
import { isDesktopShell, listenAll, on } from "../shell/native";
import {
  closeRecordingIndicator,
  focusMainWindow,
  pushRecordingIndicatorState,
  spawnRecordingIndicator,
  type IndicatorState,
} from "./indicatorWindow";
import { useRecording } from "./RecordingProvider";

const FIRST_PUSHES_MS = [120, 350, 700];

export function RecordingIndicatorSync() {
  const r = useRecording();
  const running = r.phase === "recording" || r.phase === "paused";
  const title = typeof r.selectedEvent?.title === "string" ? r.selectedEvent.title : null;
  const latest = useRef(r);
  latest.current = r;
  const current = (): IndicatorState | null => {
    const { phase, elapsed, selectedEvent } = latest.current;
    if (phase !== "recording" && phase !== "paused") return null;
    const meetingTitle = typeof selectedEvent?.title === "string" ? selectedEvent.title : null;
    return { phase, elapsed: Math.floor(elapsed), meetingTitle };
  };
  const lastPushed = useRef<string | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    if (!running) {
      void closeRecordingIndicator();
      return;
    }
    const timers: ReturnType<typeof setTimeout>[] = [];
    let cancelled = false;
    void spawnRecordingIndicator().then(() => {
      if (cancelled) {
        // The recording ended (or the layout went away) while the window was
        // being created: the close that ran then found no window to close.
        if (!alive.current || !current()) void closeRecordingIndicator();
        return;
      }
      for (const ms of FIRST_PUSHES_MS) {
        timers.push(
          setTimeout(() => {
            const state = current();
            if (state) void pushRecordingIndicatorState(state);
          }, ms),
        );
      }
    });
    return () => {
      cancelled = true;
      timers.forEach(clearTimeout);
    };
  }, [running]);

  useEffect(() => {
    const state = current();
    if (!state) {
      lastPushed.current = null;
      return;
    }
    const key = JSON.stringify(state);
    if (key === lastPushed.current) return;
    lastPushed.current = key;
    void pushRecordingIndicatorState(state);
  }, [r.phase, Math.floor(r.elapsed), title]);

  useEffect(() => {
    alive.current = true;
    if (!isDesktopShell()) return () => {
      alive.current = false;
    };
    const stopListening = listenAll([
      on(windowEvents.indicatorTogglePause, () => {
        const { phase, pauseRecording, resumeRecording } = latest.current;
        if (phase === "paused") void resumeRecording();
        else if (phase === "recording") void pauseRecording();
      }),
      on(windowEvents.indicatorStop, () => {
        // A late click (the pill is still closing) must not turn a finished stop into an error.
        const { phase, handleStopAndUpload } = latest.current;
        if (phase === "recording" || phase === "paused") void handleStopAndUpload();
      }),
      on(windowEvents.indicatorOpen, () => {
        void focusMainWindow().then(() => latest.current.openOverlay());
      }),
    ]);
    return () => {
      alive.current = false;
      stopListening();
      void closeRecordingIndicator();
    };
  }, []);

  return null;
}
