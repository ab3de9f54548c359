// A dialog that pages through past and upcoming calendar events; the anchor
// time is taken once, when it opens.
import { useState } from "react";
import { createPortal } from "react-dom";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { useEscape } from "../../common/ui/useEscape";
import type { CalendarEvent } from "../calendarTypes";
import type { EventDirection } from "../meetingsApi";
import { EventList } from "./EventList";
import "./calendars.css";

export interface MeetingPickerProps {
  onSelect: (event: CalendarEvent) => void;
  onClose: () => void;
}

const TABS: readonly [EventDirection, string][] = [
  ["past", "Past & Now"],
  ["upcoming", "Upcoming"],
];

export function MeetingPicker({ onSelect, onClose }: MeetingPickerProps) {
  const [tab, setTab] = useState<EventDirection>("past");
  const [anchor] = useState(() => new Date().toISOString());

  // Escape closes only the picker, not a sheet it was opened from (which listens on the window too).
  useEscape(true, onClose, { alone: true });

  // Over everything, also over the recording sheet that may have opened it.
  return createPortal(
    <Modal label="Select a meeting" onClose={onClose} className="cal-picker" backdropClassName="cal-picker-layer">
      <DialogHeader title="Select a meeting" onClose={onClose} />
      <div className="cal-tabs" role="tablist">
        {TABS.map(([direction, label]) => (
          <button
            key={direction}
            type="button"
            role="tab"
            aria-selected={tab === direction}
            className={tab === direction ? "active" : ""}
            onClick={() => setTab(direction)}
          >
            {label}
          </button>
        ))}
      </div>
      <EventList key={tab} direction={tab} anchor={anchor} onSelect={onSelect} />
    </Modal>,
    document.body,
  );
}
