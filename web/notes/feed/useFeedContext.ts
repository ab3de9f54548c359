// What the feed shows beside its notes: the user's labels, and the
// calendar's upcoming meetings and connection.
import { useCallback, useEffect, useState } from "react";
import { type Label, labelsService } from "../labels/labelsApi";
import { type FeedCalendarEvent, useFeedCalendar } from "./calendarSlot";

const HOURS_AHEAD = 120;
const HOURS_BACK = 2;
const MAX_EVENTS = 9;

export function useFeedContext(userId: string | null) {
  const calendar = useFeedCalendar();
  const [labels, setLabels] = useState<Label[]>([]);
  const [events, setEvents] = useState<FeedCalendarEvent[]>([]);
  // Without a calendar there is nothing connected; with one, undecided until it replies.
  const [connected, setConnected] = useState<boolean | null>(calendar ? null : false);

  const reloadLabels = useCallback(() => labelsService.list().then(({ data }) => data && setLabels(data)), []);
  const reloadUpcoming = useCallback(
    () =>
      calendar
        ? calendar.getUpcomingEvents(HOURS_AHEAD, HOURS_BACK).then(
            (upcoming) =>
              setEvents(upcoming.filter((event) => Date.parse(event.end_time) > Date.now()).slice(0, MAX_EVENTS)),
            () => undefined, // the strip keeps what it showed
          )
        : Promise.resolve(),
    [calendar],
  );

  useEffect(() => {
    if (!userId) return;
    void reloadLabels();
    void reloadUpcoming();
    calendar?.getConnections().then(
      (list) => setConnected(list.length > 0),
      () => undefined,
    );
  }, [userId, calendar, reloadLabels, reloadUpcoming]);

  return { calendar, labels, events, connected, reloadLabels, reloadUpcoming };
}
