// The meeting picker's body: the events of one direction, paged as the list
// scrolls, each a button that picks it.
import { CalendarDays, ChevronRight, Loader2, MapPin, Video } from "lucide-react";
import { useEffect, useRef } from "react";
import { useLatest } from "../../common/ui/useLatest";
import type { CalendarEvent } from "../calendarTypes";
import type { EventDirection } from "../meetingsApi";
import { eventDateLabel, joinableUrl } from "./eventLabel";
import { useEventPages } from "./useEventPages";

export interface EventListProps {
  direction: EventDirection;
  anchor: string;
  onSelect: (event: CalendarEvent) => void;
}

function EventButton({ event, onSelect }: { event: CalendarEvent; onSelect: (event: CalendarEvent) => void }) {
  return (
    <button type="button" className="cal-event" onClick={() => onSelect(event)}>
      <span className={`cal-event-bar ${event.source === "outlook" ? "outlook" : "google"}`} />
      <span className="cal-event-text">
        <span className="cal-event-title">{event.title}</span>
        <span className="cal-event-meta">
          {eventDateLabel(event.start_time, event.all_day)}
          {event.calendarName && <span className="cal-event-tag">{event.calendarName}</span>}
        </span>
        {event.location && (
          <span className="cal-event-meta">
            <MapPin size={11} /> <span className="cal-event-clip">{event.location}</span>
          </span>
        )}
        {joinableUrl(event.conference_url) && (
          <span className="cal-event-meta">
            <Video size={11} /> Video call
          </span>
        )}
      </span>
      <ChevronRight size={16} className="cal-event-chevron" />
    </button>
  );
}

export function EventList({ direction, anchor, onSelect }: EventListProps) {
  const { events, firstLoaded, loadingMore, hasMore, loadMore } = useEventPages(direction, anchor);
  const marker = useRef<HTMLDivElement>(null);
  const more = useLatest(loadMore);

  useEffect(() => {
    const target = marker.current;
    if (!target || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => entries.some((entry) => entry.isIntersecting) && more.current(),
      {
        root: target.parentElement,
        threshold: 0.1,
      },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [hasMore, firstLoaded, events.length, more]);

  if (!firstLoaded) {
    return (
      <div className="cal-center" aria-label="Loading events">
        <Loader2 size={20} className="spin" />
      </div>
    );
  }
  if (events.length === 0) {
    return (
      <div className="cal-empty">
        <CalendarDays size={28} />
        <p className="cal-empty-title">{direction === "past" ? "No past events" : "No upcoming events"}</p>
        <p className="cal-muted">Connect a calendar in Settings to see events here</p>
      </div>
    );
  }
  return (
    <div className="cal-event-list" data-testid="meeting-list">
      {events.map((event) => (
        <EventButton key={event.id} event={event} onSelect={onSelect} />
      ))}
      {hasMore && (
        <div ref={marker} className="cal-list-marker">
          {loadingMore && <Loader2 size={16} className="spin" />}
        </div>
      )}
    </div>
  );
}
