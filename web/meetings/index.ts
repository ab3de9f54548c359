// The meetings feature's public face.
export { CalendarPlacesProvider, offeredEventById } from "./calendars";
export { CalendarPoller, MeetingPresence, type MeetingSwitches } from "./toasts";
