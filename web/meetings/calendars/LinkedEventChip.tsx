// The event a note or a coming recording is linked to, or a button that
// opens the meeting picker to choose one.
import { CalendarDays, X } from "lucide-react";
import { useState } from "react";
import type { CalendarEvent } from "../calendarTypes";
import { eventDateLabel } from "./eventLabel";
import { MeetingPicker } from "./MeetingPicker";
import "./calendars.css";
import { IconButton } from "../../common/ui/IconButton";

interface ChipEvent {
  title?: unknown;
  start_time?: unknown;
  all_day?: unknown;
}

export interface LinkedEventChipProps {
  event: ChipEvent | null | undefined;
  onSelect: (event: CalendarEvent) => void;
  onClear: () => void;
  compact?: boolean;
}

export function LinkedEventChip({ event, onSelect, onClear, compact = false }: LinkedEventChipProps) {
  const [picking, setPicking] = useState(false);
  const size = compact ? " compact" : "";

  if (event) {
    const title = typeof event.title === "string" && event.title ? event.title : "Untitled Event";
    const label = typeof event.start_time === "string" ? eventDateLabel(event.start_time, event.all_day === true) : "";
    return (
      <div className={`cal-chip${size}`} data-testid="linked-event-chip">
        <CalendarDays size={compact ? 14 : 16} color="#1a73e8" />
        <span className="cal-chip-text">
          <span className="cal-chip-title">{title}</span>
          <span className="cal-chip-date">{label}</span>
        </span>
        <IconButton
          className="cal-chip-clear"
          label="Unlink meeting"
          onClick={(e) => {
            e.stopPropagation();
            onClear();
          }}
        >
          <X size={12} color="#5094ed" />
        </IconButton>
      </div>
    );
  }
  return (
    <>
      <button type="button" className={`cal-chip-empty${size}`} onClick={() => setPicking(true)}>
        <CalendarDays size={compact ? 14 : 16} /> Link to a meeting
      </button>
      {picking && (
        <MeetingPicker
          onSelect={(chosen) => {
            setPicking(false);
            onSelect(chosen);
          }}
          onClose={() => setPicking(false)}
        />
      )}
    </>
  );
}
