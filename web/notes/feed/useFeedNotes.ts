// The feed's loaded notes, through the server state's cache: the first page,
// further pages on demand, and the edits that realtime changes and the
// screen's own actions make to them. A user and a view have pages of their
// own. A further page starts after the last row of the page before,
// wherever live changes have put other notes meanwhile.
import { type InfiniteData, useInfiniteQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo } from "react";
import { dataOf } from "../../common/server/serverState";
import { useLatest } from "../../common/ui/useLatest";
import { type FeedCursor, feedKeys, loadFeedPage } from "./feedApi";
import { editPages, type FeedPage, listed, readPage } from "./feedPages";
import type { FeedNote, ViewMode } from "./types";

export interface FeedNotes {
  notes: FeedNote[];
  /** The first page of the view has not been read yet. */
  loading: boolean;
  /** The last reading of the first page failed (what was shown stays). */
  failed: boolean;
  hasMore: boolean;
  loadingMore: boolean;
  /** Reads the first page again; the list is that page's rows once it is there. */
  reloadFirstPage: () => Promise<void>;
  loadNextPage: () => Promise<void>;
  edit: (change: (notes: FeedNote[]) => FeedNote[]) => void;
}

type Pages = InfiniteData<FeedPage, FeedCursor | null>;

/** `onPage` hears of every page read for the list in force, the first included. */
export function useFeedNotes(
  userId: string | null,
  view: ViewMode,
  onPage: (page: FeedNote[]) => void = () => undefined,
): FeedNotes {
  const client = useQueryClient();
  const scope = `${userId}/${view}`;
  const inForce = useLatest(scope);
  const heard = useLatest(onPage);
  const feed = useInfiniteQuery({
    queryKey: feedKeys.notes(userId, view),
    queryFn: async ({ pageParam }) => {
      const page = await dataOf(loadFeedPage(userId as string, view, pageParam));
      if (inForce.current === scope) heard.current(page);
      return readPage(page);
    },
    initialPageParam: null as FeedCursor | null,
    getNextPageParam: (last) => last.next ?? undefined,
    enabled: userId !== null,
    // The screen reads its first page again itself on focus and reconnection (useFeedData.ts), and
    // below when its list is shown again, rather than every page it had loaded.
    refetchOnMount: false,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const pages = feed.data?.pages;
  const notes = useMemo(() => listed(pages ?? []), [pages]);

  const reloadFirstPage = useCallback(async () => {
    if (!userId) return;
    const asked = feedKeys.notes(userId, view);
    client.setQueryData<Pages>(asked, (data) =>
      data && data.pages.length > 1 ? { pages: data.pages.slice(0, 1), pageParams: data.pageParams.slice(0, 1) } : data,
    );
    await client.invalidateQueries({ queryKey: asked, exact: true });
  }, [client, userId, view]);

  // Shown again (the screen come back to, the view switched back), the kept pages show at once
  // while the first is read afresh.
  useEffect(() => {
    if (client.getQueryData(feedKeys.notes(userId, view))) void reloadFirstPage();
  }, [client, userId, view, reloadFirstPage]);

  const { hasNextPage, isFetching, fetchNextPage } = feed;
  const loadNextPage = useCallback(async () => {
    // After a failure a later scroll asks again.
    if (hasNextPage && !isFetching) await fetchNextPage();
  }, [hasNextPage, isFetching, fetchNextPage]);

  const edit = useCallback(
    (change: (list: FeedNote[]) => FeedNote[]) =>
      client.setQueryData<Pages>(feedKeys.notes(userId, view), (data) => {
        if (!data) return data;
        const edited = editPages(data.pages, change);
        return edited === data.pages ? data : { ...data, pages: edited };
      }),
    [client, userId, view],
  );

  return {
    notes,
    loading: feed.isPending,
    failed: feed.isError && !feed.isFetchNextPageError,
    hasMore: hasNextPage,
    loadingMore: feed.isFetchingNextPage,
    reloadFirstPage,
    loadNextPage,
    edit,
  };
}
