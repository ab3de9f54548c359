// The meeting picker's list for one direction: pages of 30 events from the
// anchor, the next page once the list's end comes into view. A response for a
// list that is no longer shown (tab switched, picker closed) is dropped.
// Mount it anew for another direction or anchor.
import { useCallback, useEffect, useRef, useState } from "react";
import type { CalendarEvent } from "../calendarTypes";
import { calendarService, type EventDirection } from "../meetingsApi";

const EVENT_PAGE_SIZE = 30;

export interface EventPages {
  events: CalendarEvent[];
  firstLoaded: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  loadMore: () => void;
}

export function useEventPages(direction: EventDirection, anchor: string): EventPages {
  const [events, setEvents] = useState<CalendarEvent[]>([]);
  const [firstLoaded, setFirstLoaded] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [hasMore, setHasMore] = useState(true);
  // Bumped for every fresh list; responses of an older list are dropped.
  const generation = useRef(0);
  const loading = useRef(false);

  useEffect(() => {
    // A fresh list is a fresh mount (the picker keys the list by its tab).
    const mine = ++generation.current;
    void calendarService.listEvents(direction, anchor, EVENT_PAGE_SIZE, 0).then((page) => {
      if (generation.current !== mine) return;
      setEvents(page);
      setHasMore(page.length >= EVENT_PAGE_SIZE);
      setFirstLoaded(true);
    });
    return () => {
      generation.current += 1;
    };
  }, [direction, anchor]);

  const loadMore = useCallback(() => {
    if (!firstLoaded || !hasMore || loading.current) return;
    const mine = generation.current;
    loading.current = true;
    setLoadingMore(true);
    void calendarService
      .listEvents(direction, anchor, EVENT_PAGE_SIZE, events.length)
      .then(
        (page) => ({ page, failed: false }),
        () => ({ page: [] as CalendarEvent[], failed: true }),
      )
      .then(({ page, failed }) => {
        if (generation.current !== mine) return;
        loading.current = false;
        setEvents((shown) => [...shown, ...page]);
        if (failed || page.length < EVENT_PAGE_SIZE) setHasMore(false);
        setLoadingMore(false);
      });
  }, [direction, anchor, events.length, firstLoaded, hasMore]);

  return { events, firstLoaded, loadingMore, hasMore, loadMore };
}
