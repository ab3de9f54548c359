// What the feed shows beside its notes: the user's labels, the task counts
// per note, and the calendar's upcoming meetings and connection.
import { useCallback, useEffect, useState } from "react";
import { type Label, labelsService } from "../labels/labelsService";
import { type FeedCalendarEvent, useFeedCalendar } from "./calendarSlot";
import { loadTaskCounts } from "./feedQueries";
import type { TaskCount } from "./types";

const HOURS_AHEAD = 120;
const HOURS_BACK = 2;
const MAX_EVENTS = 9;

export function useFeedContext(userId: string | null) {
  const calendar = useFeedCalendar();
  const [labels, setLabels] = useState<Label[]>([]);
  const [tasks, setTasks] = useState<ReadonlyMap<string, TaskCount>>(new Map());
  const [events, setEvents] = useState<FeedCalendarEvent[]>([]);
  // Without a calendar there is nothing connected; with one, undecided until it answers.
  const [connected, setConnected] = useState<boolean | null>(calendar ? null : false);

  const reloadLabels = useCallback(() => labelsService.list().then(({ data }) => data && setLabels(data)), []);
  const reloadTasks = useCallback(
    () => (userId ? loadTaskCounts(userId).then(({ data }) => data && setTasks(data)) : Promise.resolve()),
    [userId],
  );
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
    void reloadTasks();
    void reloadUpcoming();
    calendar?.getConnections().then(
      (list) => setConnected(list.length > 0),
      () => undefined,
    );
  }, [userId, calendar, reloadLabels, reloadTasks, reloadUpcoming]);

  return { calendar, labels, tasks, events, connected, reloadLabels, reloadTasks, reloadUpcoming };
}
