// Meeting toasts: the calendar poller, the detector's listener and the toast window.
export { CalendarPoller } from "./CalendarPoller";
export { MeetingPresence, type MeetingSwitches } from "./MeetingPresence";
export { MeetingToastWindow } from "./MeetingToastWindow";
export { getNotifyCalendarEvents } from "./notifySetting";
export { isCalendarToastImminent, scheduleMeetingToasts } from "./scheduleToasts";
export { spawnMeetingToast, type ToastArgs } from "./toastWindow";
