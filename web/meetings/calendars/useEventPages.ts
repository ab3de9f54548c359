// The meeting picker's list for one direction: pages of 30 events from the
// anchor, through the server state's cache, the next page once the list's
// end comes into view. A page that could not be read ends the list. The
// pages are forgotten once no list shows them, so a list shown again (the
// tab switched back) starts from its first page.
import { useInfiniteQuery } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";
import type { CalendarEvent } from "../calendarTypes";
import { calendarService, type EventDirection, meetingKeys } from "../meetingsApi";

const EVENT_PAGE_SIZE = 30;

export interface EventPages {
  events: CalendarEvent[];
  firstLoaded: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  loadMore: () => void;
}

export function useEventPages(direction: EventDirection, anchor: string): EventPages {
  const pages = useInfiniteQuery({
    queryKey: meetingKeys.events(direction, anchor),
    queryFn: ({ pageParam }) => calendarService.listEvents(direction, anchor, EVENT_PAGE_SIZE, pageParam),
    initialPageParam: 0,
    getNextPageParam: (last, all) =>
      last.length >= EVENT_PAGE_SIZE ? all.reduce((count, page) => count + page.length, 0) : undefined,
    // Read once per opening of the picker: a focus would read every page it loaded again.
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
    gcTime: 0,
  });
  const { data, isPending, isFetching, isFetchingNextPage, isFetchNextPageError, hasNextPage, fetchNextPage } = pages;
  const events = useMemo(() => data?.pages.flat() ?? [], [data]);
  const hasMore = hasNextPage && !isFetchNextPageError;
  const loadMore = useCallback(() => {
    if (!isPending && hasMore && !isFetching) void fetchNextPage();
  }, [isPending, hasMore, isFetching, fetchNextPage]);
  return { events, firstLoaded: !isPending, loadingMore: isFetchingNextPage, hasMore, loadMore };
}
