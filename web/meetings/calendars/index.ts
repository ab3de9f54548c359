// The calendar screens and the places they fill.

export { CalendarPlacesProvider, offeredEventById } from "./CalendarPlacesProvider";
export { CalendarsScreen } from "./CalendarsScreen";
export { eventDateLabel, joinableUrl } from "./eventLabel";
export { LinkedEventChip, type LinkedEventChipProps } from "./LinkedEventChip";
export { MeetingPicker, type MeetingPickerProps } from "./MeetingPicker";
