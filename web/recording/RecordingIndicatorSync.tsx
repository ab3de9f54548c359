// Keeps the indicator window in step with the controller: opens it while a
// recording runs, pushes the state, and carries out its buttons' commands.
import { useEffect, useRef } from "react";
import { useLatest } from "../common/ui/useLatest";
import { windowEvents } from "../shell/catalogue";
import { isDesktopShell, listenAll, on } from "../shell/native";
import {
  closeRecordingIndicator,
  focusMainWindow,
  type IndicatorState,
  pushRecordingIndicatorState,
  spawnRecordingIndicator,
} from "./indicatorWindow";
import { useRecording } from "./RecordingProvider";
import type { RecordingValue } from "./types";

const FIRST_PUSHES_MS = [120, 350, 700];

function indicatorStateOf({ phase, elapsed, selectedEvent, pendingAutoStop }: RecordingValue): IndicatorState | null {
  if (phase !== "recording" && phase !== "paused") return null;
  const meetingTitle = typeof selectedEvent?.title === "string" ? selectedEvent.title : null;
  const autoStop = pendingAutoStop ? { reason: pendingAutoStop.reason, fireAt: pendingAutoStop.fireAt } : null;
  return { phase, elapsed: Math.floor(elapsed), meetingTitle, autoStop };
}

export function RecordingIndicatorSync() {
  const r = useRecording();
  const running = r.phase === "recording" || r.phase === "paused";
  const shownState = indicatorStateOf(r);
  const stateKey = shownState && JSON.stringify(shownState);
  const latest = useLatest(r);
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
        if (!alive.current || !indicatorStateOf(latest.current)) void closeRecordingIndicator();
        return;
      }
      for (const ms of FIRST_PUSHES_MS) {
        timers.push(
          setTimeout(() => {
            const state = indicatorStateOf(latest.current);
            if (state) void pushRecordingIndicatorState(state);
          }, ms),
        );
      }
    });
    return () => {
      cancelled = true;
      timers.forEach(clearTimeout);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- indicatorStateOf(latest.current) reads the newest value through a ref
  }, [running]);

  useEffect(() => {
    const state = indicatorStateOf(latest.current);
    if (!state || !stateKey) {
      lastPushed.current = null;
      return;
    }
    if (stateKey === lastPushed.current) return;
    lastPushed.current = stateKey;
    void pushRecordingIndicatorState(state);
  }, [stateKey, latest]);

  useEffect(() => {
    alive.current = true;
    if (!isDesktopShell())
      return () => {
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
  }, [latest]);

  return null;
}
