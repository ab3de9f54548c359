// Reads the upcoming calendar events at mount, every 45 seconds, when the
// page is shown again and after a manual calendar sync, and schedules their
// toasts. Its timers belong to the signed-in user: they go with the poller
// when the user signs out or another signs in.
import { useEffect } from "react";
import { useAuth } from "../../common/session/AuthProvider";
import { useLatest } from "../../common/ui/useLatest";
import { useRecording } from "../../recording";
import { isDesktopShell } from "../../shell/native";
import { onCalendarsResynced } from "../calendarsResynced";
import { calendarService } from "../meetingsApi";
import { pruneMarks } from "./notifiedMarks";
import { cancelScheduledToasts, scheduleMeetingToasts } from "./scheduleToasts";

const POLL_MS = 45_000;
const HOURS_AHEAD = 24;
const HOURS_BACK = 1;

export function CalendarPoller() {
  const { phase } = useRecording();
  const latestPhase = useLatest(phase);
  const userId = useAuth().user?.id ?? null;

  useEffect(() => {
    if (!isDesktopShell() || !userId) return;
    let mounted = true;
    const isBusy = () => latestPhase.current === "recording" || latestPhase.current === "paused";
    const poll = async () => {
      try {
        pruneMarks();
        const events = await calendarService.getUpcomingEvents(HOURS_AHEAD, HOURS_BACK);
        if (mounted) scheduleMeetingToasts(events, isBusy);
      } catch {
        // The next poll tries again.
      }
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") void poll();
    };
    void poll();
    const interval = setInterval(() => void poll(), POLL_MS);
    document.addEventListener("visibilitychange", onVisible);
    const stopResynced = onCalendarsResynced(() => void poll());
    return () => {
      mounted = false;
      clearInterval(interval);
      document.removeEventListener("visibilitychange", onVisible);
      stopResynced();
      cancelScheduledToasts();
    };
  }, [userId, latestPhase]);

  return null;
}
