// The overlay before a recording: the chosen meeting (if any) and "Start".
import { Calendar, Mic, Users } from "lucide-react";
import { formatClock } from "../common/text/formats";
import type { RecordingCalendarEvent } from "./types";
import "./recording.css";

interface Attendee {
  displayName?: string;
  email?: string;
  responseStatus?: string;
  self?: boolean;
  emailAddress?: { name?: string; address?: string };
  status?: { response?: string };
}

export interface AttendeeRow {
  name: string;
  email: string;
  response: string;
  self: boolean;
}

/** Google and Microsoft attendees in one shape. */
function attendeeRow(attendee: Attendee): AttendeeRow {
  const name =
    attendee.displayName ||
    attendee.emailAddress?.name ||
    attendee.email ||
    attendee.emailAddress?.address ||
    "Unknown";
  return {
    name,
    email: attendee.email || attendee.emailAddress?.address || "",
    response: attendee.responseStatus || attendee.status?.response || "",
    self: attendee.self === true,
  };
}

const RESPONSE_MARKS: Record<string, { mark: string; className: string }> = {
  accepted: { mark: "✓", className: "rec-resp-yes" },
  declined: { mark: "✗", className: "rec-resp-no" },
  tentative: { mark: "?", className: "rec-resp-maybe" },
};

function ResponseMark({ response }: { response: string }) {
  if (!response) return null;
  const known = RESPONSE_MARKS[response] ?? { mark: "·", className: "rec-resp-other" };
  return <span className={known.className}>{known.mark}</span>;
}

/** The attendees of an event, as the pre-record sheet and the note page list them. */
export function AttendeeList({ attendees }: { attendees: readonly unknown[] }) {
  return (
    <ul className="rec-attendees">
      {attendees
        .map((attendee) => attendeeRow((attendee ?? {}) as Attendee))
        .map((a, i) => (
          <li key={`${a.email}-${i}`} title={a.email}>
            <span className="rec-avatar" style={{ background: a.self ? "#1a73e8" : "#5f6368" }}>
              {a.name.charAt(0).toUpperCase()}
            </span>
            <span className="rec-attendee-name">
              {a.name}
              {a.self ? " (you)" : ""}
            </span>
            <ResponseMark response={a.response} />
          </li>
        ))}
    </ul>
  );
}

const timeOf = (iso: unknown) => (typeof iso === "string" ? formatClock(new Date(iso)) : "");

function EventDetails({ event }: { event: RecordingCalendarEvent }) {
  const attendees: unknown[] = Array.isArray(event.attendees) ? event.attendees : [];
  return (
    <div className="rec-event">
      <Calendar size={28} />
      <div className="rec-event-title">{event.title}</div>
      <div className="rec-event-time">
        {event.all_day ? "All day" : `${timeOf(event.start_time)} – ${timeOf(event.end_time)}`}
      </div>
      {typeof event.calendarName === "string" && event.calendarName && (
        <div className="rec-event-calendar">{event.calendarName}</div>
      )}
      {attendees.length > 0 && (
        <>
          <div className="rec-attendees-head">
            <Users size={14} /> {attendees.length} attendee{attendees.length === 1 ? "" : "s"}
          </div>
          <AttendeeList attendees={attendees} />
        </>
      )}
    </div>
  );
}

export function PreRecordSheet({
  event,
  onStart,
  onCancel,
}: {
  event: RecordingCalendarEvent | null;
  onStart: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="rec-prerecord">
      {event ? <EventDetails event={event} /> : <Mic size={36} />}
      <button type="button" className="button primary" onClick={onStart}>
        Start
      </button>
      <button type="button" className="button secondary" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
