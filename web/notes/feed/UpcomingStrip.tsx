// The strip of upcoming meetings: a click starts a recording for one.
import { CalendarDays, Video } from "lucide-react";
import { startOfDay } from "../../common/text/dateWindows";
import { formatClock, formatWeekdayDate } from "../../common/text/formats";
import type { FeedCalendarEvent } from "./calendarSlot";

const SOON_MINUTES = 15;

/** "Now" while the event runs, "{n}m" when it starts within 15 minutes, else nothing. */
function eventBadge(event: FeedCalendarEvent, now = new Date()): string | null {
  const start = Date.parse(event.start_time);
  const end = Date.parse(event.end_time);
  if (start <= now.getTime() && now.getTime() < end) return "Now";
  const minutes = Math.round((start - now.getTime()) / 60_000);
  return minutes > 0 && minutes <= SOON_MINUTES ? `${minutes}m` : null;
}

function dayName(start: Date, now: Date): string {
  const day = startOfDay(start).getTime();
  if (day === startOfDay(now).getTime()) return "Today";
  if (day === startOfDay(now, 1).getTime()) return "Tomorrow";
  return formatWeekdayDate(start);
}

export interface UpcomingStripProps {
  events: readonly FeedCalendarEvent[];
  /** Whether any calendar is connected; null while undecided. */
  connected: boolean | null;
  onPick: (event: FeedCalendarEvent) => void;
  onJoin: (url: string) => void;
  onConnect: () => void;
}

export function UpcomingStrip({ events, connected, onPick, onJoin, onConnect }: UpcomingStripProps) {
  const now = new Date();
  // Until the connections are read, an empty strip has nothing to say.
  if (events.length === 0 && connected === null) return null;
  return (
    <section className="feed-section" aria-label="Upcoming">
      <h2 className="feed-section-title">
        Upcoming {events.length > 0 && <span className="feed-section-count">{events.length}</span>}
      </h2>
      <div className="feed-upcoming">
        {events.map((event) => {
          const start = new Date(event.start_time);
          const badge = eventBadge(event, now);
          return (
            <div
              key={event.id}
              className={`feed-event${badge && badge !== "Now" ? " soon" : ""}`}
              role="button"
              tabIndex={0}
              onClick={() => onPick(event)}
              onKeyDown={(e) => e.key === "Enter" && onPick(event)}
            >
              <div className="feed-event-top">
                <span>{dayName(start, now)}</span>
                {badge && <span className={`feed-event-badge${badge === "Now" ? " now" : ""}`}>{badge}</span>}
              </div>
              <p className="feed-event-title">{event.title || "Untitled Event"}</p>
              <p className="feed-row-meta">
                {event.all_day ? "All day" : `${formatClock(start)} – ${formatClock(new Date(event.end_time))}`}
              </p>
              {event.conference_url && (
                <button
                  type="button"
                  className="feed-event-join"
                  onClick={(e) => {
                    e.stopPropagation();
                    onJoin(event.conference_url!);
                  }}
                >
                  <Video size={12} /> Join
                </button>
              )}
              {event.calendarName && <p className="feed-row-meta">{event.calendarName}</p>}
            </div>
          );
        })}
        {events.length === 0 && connected === false && (
          <button type="button" className="feed-event connect" onClick={onConnect}>
            <CalendarDays size={16} />
            <span className="feed-event-title">Connect your calendar</span>
            <span className="feed-row-meta">See upcoming meetings and auto-link notes</span>
          </button>
        )}
        {events.length === 0 && connected === true && <p className="feed-row-meta">No upcoming events</p>}
      </div>
    </section>
  );
}
