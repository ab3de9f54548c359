// The calendar's places in the recording feature: the linker the upload road
// calls and the chip of the running recording's overlay. The calendar
// feature fills them from the composition root; each may be left out.
import { type ComponentType, createContext, type ReactNode, useContext, useEffect } from "react";
import { type CalendarLinker, provideCalendarLinker } from "./calendarLink";
import type { RecordingCalendarEvent } from "./types";

export interface RecordingEventChipProps {
  event: RecordingCalendarEvent | null;
  onSelect: (event: RecordingCalendarEvent) => void;
  onClear: () => void;
}

export interface RecordingCalendar {
  linker?: CalendarLinker;
  EventChip?: ComponentType<RecordingEventChipProps>;
}

const RecordingCalendarSlot = createContext<RecordingCalendar>({});

/** Pass a module-level constant: the linker is taken when it changes. */
export function RecordingCalendarProvider({
  calendar,
  children,
}: {
  calendar: RecordingCalendar;
  children: ReactNode;
}) {
  const { linker } = calendar;
  useEffect(() => (linker ? provideCalendarLinker(linker) : undefined), [linker]);
  return <RecordingCalendarSlot.Provider value={calendar}>{children}</RecordingCalendarSlot.Provider>;
}

export const useRecordingCalendar = () => useContext(RecordingCalendarSlot);
