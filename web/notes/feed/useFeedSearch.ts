// The feed's search: 300 ms after the text last changed, the notes of the
// view whose title contains it. A newer text discards older results; an
// empty text clears the results.
import { useCallback, useEffect, useRef, useState } from "react";
import { searchFeed } from "./feedQueries";
import type { FeedNote, ViewMode } from "./types";

export const SEARCH_DELAY_MS = 300;

export interface FeedSearch {
  /** The matching notes, or null while no search is in force. */
  results: FeedNote[] | null;
  edit: (change: (notes: FeedNote[]) => FeedNote[]) => void;
}

export function useFeedSearch(userId: string | null, view: ViewMode, text: string): FeedSearch {
  const [results, setResults] = useState<FeedNote[] | null>(null);
  const asked = useRef(0);
  const needle = text.trim();

  useEffect(() => {
    const ticket = ++asked.current;
    const timer = setTimeout(() => {
      if (!needle || !userId) {
        setResults(null);
        return;
      }
      // After a failure the previous results stay.
      void searchFeed(userId, view, needle).then(
        ({ data: found }) => found && ticket === asked.current && setResults(found),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [needle, userId, view]);

  const edit = useCallback(
    (change: (notes: FeedNote[]) => FeedNote[]) => setResults((list) => (list ? change(list) : list)),
    [],
  );
  return { results: needle && userId ? results : null, edit };
}
