// The meetings feature's public face.
export { calendarService, type EventDirection, type SyncOptions } from "./calendarService";
export { notifyCalendarsResynced, onCalendarsResynced } from "./calendarsResynced";
export type { AutoLinkedEvent, CalendarConnection, CalendarEvent, CalendarEventRow, CalendarProvider } from "./calendarTypes";
export {
  CalendarsScreen,
  CalendarPlacesProvider,
  LinkedEventChip,
  MeetingPicker,
  eventDateLabel,
  joinableUrl,
  offeredEventById,
} from "./calendars";
export { CalendarPoller, MeetingPresence, MeetingToastWindow, invalidateCalendarNotifySetting, type MeetingSwitches } from "./toasts";
