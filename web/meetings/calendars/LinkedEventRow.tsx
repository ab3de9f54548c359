// The note page's linked event: the compact chip with the note's event, and
// its attendees behind a toggle. Choosing another event replaces the link.
// The event is kept in the server state's cache under the note, so another
// note starts with its own (none until read).
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Users } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useOutsideClick } from "../../common/ui/useOutsideClick";
import type { LinkedEventSlotProps } from "../../notes";
import { AttendeeList } from "../../recording";
import type { CalendarEvent, CalendarEventRow } from "../calendarTypes";
import { calendarService, meetingKeys } from "../meetingsApi";
import { LinkedEventChip } from "./LinkedEventChip";

type LinkedEvent = CalendarEventRow | CalendarEvent;

const attendeesOf = (event: LinkedEvent | null): unknown[] => (Array.isArray(event?.attendees) ? event.attendees : []);

export function LinkedEventRow({ noteId, onAttendees }: LinkedEventSlotProps) {
  const client = useQueryClient();
  const key = meetingKeys.linkedEvent(noteId);
  const { data: event = null } = useQuery({
    queryKey: key,
    queryFn: async (): Promise<LinkedEvent | null> => (await calendarService.getLinkedEvents(noteId))[0] ?? null,
  });
  const [showAttendees, setShowAttendees] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => onAttendees(attendeesOf(event)), [event, onAttendees]);

  useOutsideClick(box, showAttendees, () => setShowAttendees(false));

  const show = (next: LinkedEvent | null) => client.setQueryData(key, next);
  const reread = () => client.invalidateQueries({ queryKey: key });
  const link = useMutation({
    mutationFn: async ({ before, chosen }: { before: LinkedEvent | null; chosen: CalendarEvent }) => {
      if (before) await calendarService.unlinkNoteFromEvent(noteId, before.id);
      const { error } = await calendarService.linkNoteToEvent(noteId, chosen.id);
      if (error) throw error;
    },
    onSuccess: (_, { chosen }) => show(chosen),
    // The link was refused: show what the note is linked to now, not the choice.
    onError: (error) => {
      console.warn("[calendars] could not link the note to the event:", error.message);
      return reread();
    },
  });
  const unlink = useMutation({
    mutationFn: async (before: LinkedEvent) => {
      const { error } = await calendarService.unlinkNoteFromEvent(noteId, before.id);
      if (error) throw error;
    },
    onError: reread,
  });

  const choose = (chosen: CalendarEvent) => link.mutate({ before: event, chosen });
  const clear = () => {
    if (!event) return;
    setShowAttendees(false);
    void client.cancelQueries({ queryKey: key });
    show(null);
    unlink.mutate(event);
  };

  const attendees = attendeesOf(event);
  return (
    <div className="cal-linked-row" ref={box}>
      <LinkedEventChip compact event={event} onSelect={choose} onClear={clear} />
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
