// The meetings feature's public face.
export { calendarService, type EventDirection, type SyncOptions } from "./calendarService";
export {
  CalendarPlacesProvider,
  CalendarsScreen,
  eventDateLabel,
  joinableUrl,
  LinkedEventChip,
  MeetingPicker,
  offeredEventById,
} from "./calendars";
export { notifyCalendarsResynced, onCalendarsResynced } from "./calendarsResynced";
export type {
  AutoLinkedEvent,
  CalendarConnection,
  CalendarEvent,
  CalendarEventRow,
  CalendarProvider,
} from "./calendarTypes";
export {
  CalendarPoller,
  MeetingPresence,
  type MeetingSwitches,
  MeetingToastWindow,
} from "./toasts";
