// Meeting toasts: the calendar poller and the detector's listener.
export { CalendarPoller } from "./CalendarPoller";
export { MeetingPresence, type MeetingSwitches } from "./MeetingPresence";
