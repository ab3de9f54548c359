// The note page's linked event: the compact chip with the note's event, and
// its attendees behind a toggle. Choosing another event replaces the link.
import { Users } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useOutsideClick } from "../../common/ui/useOutsideClick";
import type { LinkedEventSlotProps } from "../../notes";
import { AttendeeList } from "../../recording";
import type { CalendarEvent, CalendarEventRow } from "../calendarTypes";
import { calendarService } from "../meetingsApi";
import { LinkedEventChip } from "./LinkedEventChip";

type LinkedEvent = CalendarEventRow | CalendarEvent;

const attendeesOf = (event: LinkedEvent | null): unknown[] => (Array.isArray(event?.attendees) ? event.attendees : []);

export function LinkedEventRow({ noteId, onAttendees }: LinkedEventSlotProps) {
  // The event is kept with the note it was read for, so another note starts with none.
  const [kept, setKept] = useState<{ noteId: string; event: LinkedEvent | null } | null>(null);
  const event = kept?.noteId === noteId ? kept.event : null;
  const setEvent = (next: LinkedEvent | null) => setKept({ noteId, event: next });
  const [showAttendees, setShowAttendees] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void calendarService
      .getLinkedEvents(noteId)
      .then((linked) => live && setKept({ noteId, event: linked[0] ?? null }));
    return () => {
      live = false;
    };
  }, [noteId]);

  useEffect(() => onAttendees(attendeesOf(event)), [event, onAttendees]);

  useOutsideClick(box, showAttendees, () => setShowAttendees(false));

  const choose = async (chosen: CalendarEvent) => {
    if (event) await calendarService.unlinkNoteFromEvent(noteId, event.id);
    const { error } = await calendarService.linkNoteToEvent(noteId, chosen.id);
    if (!error) {
      setEvent(chosen);
      return;
    }
    // The link was refused: show what the note is linked to now, not the choice.
    console.warn("[calendars] could not link the note to the event:", error.message);
    const linked = await calendarService.getLinkedEvents(noteId);
    setEvent(linked[0] ?? null);
  };
  const clear = () => {
    if (!event) return;
    const kept = event;
    setEvent(null);
    setShowAttendees(false);
    void calendarService.unlinkNoteFromEvent(noteId, kept.id);
  };

  const attendees = attendeesOf(event);
  return (
    <div className="cal-linked-row" ref={box}>
      <LinkedEventChip compact event={event} onSelect={(chosen) => void choose(chosen)} onClear={clear} />
      {attendees.length > 0 && (
        <button
          type="button"
          className="cal-attendee-toggle"
          aria-expanded={showAttendees}
          onClick={() => setShowAttendees((shown) => !shown)}
        >
          <Users size={13} /> {attendees.length} {attendees.length === 1 ? "attendee" : "attendees"}
        </button>
      )}
      {showAttendees && attendees.length > 0 && (
        <div className="cal-attendee-popover">
          <AttendeeList attendees={attendees} />
        </div>
      )}
    </div>
  );
}
