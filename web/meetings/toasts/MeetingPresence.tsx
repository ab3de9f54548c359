// Hears the meeting detector: a meeting that starts gets a "Meeting detected"
// toast unless a recording runs, a calendar toast is about to show, one was
// shown in the last 15 seconds, or the user turned the prompt off; a meeting
// that ends during a recording asks the recorder for its auto-stop countdown.
import { useEffect, useRef } from "react";
import { useLatest } from "../../common/ui/useLatest";
import { useRecording } from "../../recording";
import { type MeetingEnded, type MeetingStarted, nativeEvents } from "../../shell/catalogue";
import { isDesktopShell, listen, type Unlisten } from "../../shell/native";
import { isCalendarToastImminent } from "./scheduleToasts";
import { spawnMeetingToast } from "./toastWindow";

const DETECTED_THROTTLE_MS = 15_000;

export interface MeetingSwitches {
  notifyMeetingStart: () => Promise<boolean>;
  autoStopOnMeetingEnd: () => Promise<boolean>;
}

const isRunning = (phase: string) => phase === "recording" || phase === "paused";

export function MeetingPresence({ switches }: { switches: MeetingSwitches }) {
  const { phase, requestAutoStop } = useRecording();
  const latest = useLatest({ phase, requestAutoStop, switches });
  const lastFire = useRef<number | null>(null);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let unmounted = false;
    const stops: Unlisten[] = [];

    const onStarted = async (payload: MeetingStarted) => {
      console.debug("[MeetingPresence] meeting:started", payload);
      if (isRunning(latest.current.phase)) {
        console.debug("[MeetingPresence] suppressed: already recording/paused");
        return;
      }
      if (isCalendarToastImminent()) {
        console.debug("[MeetingPresence] suppressed: calendar popup imminent");
        return;
      }
      const now = Date.now();
      if (lastFire.current !== null && now - lastFire.current < DETECTED_THROTTLE_MS) {
        console.debug(`[MeetingPresence] throttled: ${Math.round((now - lastFire.current) / 1000)}s since last fire`);
        return;
      }
      // The throttle is claimed before the setting is read, so a second event
      // of the same burst arriving meanwhile is throttled, not toasted again;
      // a switched-off prompt gives the claim back.
      const before = lastFire.current;
      lastFire.current = now;
      if (!(await latest.current.switches.notifyMeetingStart())) {
        if (lastFire.current === now) lastFire.current = before;
        console.debug("[MeetingPresence] suppressed: setting disabled");
        return;
      }
      if (unmounted) return;
      const firedAt = Date.now();
      lastFire.current = firedAt;
      try {
        await spawnMeetingToast({
          id: `detected-${Math.floor(firedAt / 1000)}`,
          title: "Meeting detected",
          start: new Date(firedAt).toISOString(),
        });
      } catch (error) {
        console.error("[MeetingPresence] failed to spawn detected-meeting popup:", error);
      }
    };

    const onEnded = async (payload: MeetingEnded | null) => {
      if (!isRunning(latest.current.phase)) return;
      if (!(await latest.current.switches.autoStopOnMeetingEnd())) return;
      if (unmounted || !isRunning(latest.current.phase)) return;
      latest.current.requestAutoStop(payload?.reason === "mic-released" ? "mic-released" : "meeting-ended");
    };

    const register = async () => {
      const subscriptions: Array<() => Promise<Unlisten>> = [
        () => listen(nativeEvents.meetingStarted, (p) => void (unmounted || onStarted(p))),
        () => listen(nativeEvents.meetingEnded, (p) => void (unmounted || onEnded(p))),
      ];
      for (const subscribe of subscriptions) {
        if (unmounted) return;
        try {
          const stop = await subscribe();
          if (unmounted) stop();
          else stops.push(stop);
        } catch {
          // Without the shell's events there is nothing to hear.
        }
      }
    };
    void register();
    return () => {
      unmounted = true;
      stops.splice(0).forEach((stop) => stop());
    };
  }, [latest]);

  return null;
}
