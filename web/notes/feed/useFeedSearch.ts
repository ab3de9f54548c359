// The feed's search: 300 ms after the text last changed, the notes of the
// view whose title contains it, through the server state's cache. A newer
// text's results replace older ones; an empty text clears the results.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { feedKeys, searchFeed } from "./feedApi";
import type { FeedNote, ViewMode } from "./types";

const SEARCH_DELAY_MS = 300;

export interface FeedSearch {
  /** The matching notes, or null while no search is in force. */
  results: FeedNote[] | null;
  edit: (change: (notes: FeedNote[]) => FeedNote[]) => void;
}

export function useFeedSearch(userId: string | null, view: ViewMode, text: string): FeedSearch {
  const client = useQueryClient();
  const needle = text.trim();
  const [asked, setAsked] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setAsked(needle), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [needle]);

  // The key of the results last shown: after a failure they stay.
  const shown = useRef<readonly unknown[] | null>(null);
  const key = feedKeys.search(userId, view, asked);
  const search = useQuery({
    queryKey: key,
    queryFn: async () => {
      const { data: found, error } = await searchFeed(userId as string, view, asked);
      if (found) return found;
      const before = shown.current && client.getQueryData<FeedNote[]>(shown.current);
      if (before) return before;
      throw error;
    },
    enabled: asked !== "" && userId !== null,
    placeholderData: keepPreviousData,
  });
  const found = search.data && !search.isPlaceholderData;
  useEffect(() => {
    if (found) shown.current = feedKeys.search(userId, view, asked);
  }, [found, userId, view, asked]);

  const edit = useCallback(
    (change: (notes: FeedNote[]) => FeedNote[]) =>
      client.setQueriesData<FeedNote[]>({ queryKey: feedKeys.searches(userId, view) }, (list) =>
        list ? change(list) : list,
      ),
    [client, userId, view],
  );
  const inForce = needle !== "" && asked !== "" && userId !== null;
  return { results: inForce ? (search.data ?? null) : null, edit };
}
