// What the feed shows beside its notes, through the server state's cache:
// the user's labels (the same list the label dialogs read), and the
// calendar's upcoming meetings and connection. A failed read leaves what was
// shown.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { dataOf } from "../../common/server/serverState";
import { labelKeys, labelsService } from "../labels/labelsApi";
import { useFeedCalendar } from "./calendarSlot";
import { feedKeys } from "./feedApi";

const HOURS_AHEAD = 120;
const HOURS_BACK = 2;
const MAX_EVENTS = 9;
const NO_LABELS: never[] = [];
const NO_EVENTS: never[] = [];

export function useFeedContext(userId: string | null) {
  const client = useQueryClient();
  const calendar = useFeedCalendar();
  const signedIn = userId !== null;
  const labels = useQuery({
    queryKey: labelKeys.list(),
    queryFn: () => dataOf(labelsService.list()),
    enabled: signedIn,
  });
  const upcoming = useQuery({
    queryKey: feedKeys.upcoming(),
    queryFn: async () =>
      (await (calendar as NonNullable<typeof calendar>).getUpcomingEvents(HOURS_AHEAD, HOURS_BACK))
        .filter((event) => Date.parse(event.end_time) > Date.now())
        .slice(0, MAX_EVENTS),
    enabled: signedIn && calendar !== null,
  });
  const connections = useQuery({
    queryKey: feedKeys.calendarConnected(),
    queryFn: async () => (await (calendar as NonNullable<typeof calendar>).getConnections()).length > 0,
    enabled: signedIn && calendar !== null,
  });

  const reloadLabels = useCallback(() => client.invalidateQueries({ queryKey: labelKeys.all }), [client]);
  const reloadUpcoming = useCallback(() => client.invalidateQueries({ queryKey: feedKeys.upcoming() }), [client]);

  return {
    calendar,
    labels: labels.data ?? NO_LABELS,
    events: upcoming.data ?? NO_EVENTS,
    // Without a calendar there is nothing connected; with one, undecided until it replies.
    connected: calendar ? (connections.data ?? null) : false,
    reloadLabels,
    reloadUpcoming,
  };
}
