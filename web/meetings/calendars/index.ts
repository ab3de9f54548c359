// The calendar screens and the places they fill.

export { CalendarPlacesProvider, offeredEventById } from "./CalendarPlacesProvider";
