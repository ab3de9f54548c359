// The calendar screens and the places they fill.
export { CalendarsScreen } from "./CalendarsScreen";
export { MeetingPicker, type MeetingPickerProps } from "./MeetingPicker";
export { LinkedEventChip, type LinkedEventChipProps } from "./LinkedEventChip";
export { CalendarPlacesProvider, offeredEventById } from "./CalendarPlacesProvider";
export { eventDateLabel, joinableUrl } from "./eventLabel";
