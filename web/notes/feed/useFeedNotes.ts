// The feed's loaded notes: the first page, further pages on demand, and the
// edits that realtime changes and the screen's own actions make to them.
// A change of user or view starts the list afresh; answers for an earlier
// one are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLatest } from "../../common/useLatest";
import { loadFeedPage, PAGE_SIZE } from "./feedQueries";
import type { FeedNote, ViewMode } from "./types";

export interface FeedNotes {
  notes: FeedNote[];
  /** The first page of the view has not answered yet. */
  loading: boolean;
  hasMore: boolean;
  loadingMore: boolean;
  reloadFirstPage: () => Promise<void>;
  loadNextPage: () => Promise<void>;
  edit: (change: (notes: FeedNote[]) => FeedNote[]) => void;
}

interface ListState {
  scope: string;
  notes: FeedNote[];
  loading: boolean;
  hasMore: boolean;
}

const fresh = (scope: string): ListState => ({ scope, notes: [], loading: true, hasMore: false });

function appendNew(list: FeedNote[], page: FeedNote[]): FeedNote[] {
  const known = new Set(list.map((note) => note.id));
  return [...list, ...page.filter((note) => !known.has(note.id))];
}

export function useFeedNotes(userId: string | null, view: ViewMode): FeedNotes {
  const scope = `${userId}/${view}`;
  const [state, setState] = useState(() => fresh(scope));
  const [loadingMore, setLoadingMore] = useState(false);
  const pageLoading = useRef(false);
  if (state.scope !== scope) setState(fresh(scope));
  const latest = useLatest(state);

  /** Applies the edit only while the list is still that of `asked`. */
  const within = useCallback(
    (asked: string, edit: (s: ListState) => ListState) => setState((s) => (s.scope === asked ? edit(s) : s)),
    [],
  );

  const reloadFirstPage = useCallback(() => {
    if (!userId) return Promise.resolve();
    const asked = `${userId}/${view}`;
    return loadFeedPage(userId, view, 0).then(
      (page) => within(asked, (s) => ({ ...s, notes: page, hasMore: page.length === PAGE_SIZE, loading: false })),
      () => within(asked, (s) => ({ ...s, loading: false })), // the list stays as it was
    );
  }, [userId, view, within]);

  const loadNextPage = useCallback(async () => {
    const current = latest.current;
    if (!userId || pageLoading.current || !current.hasMore) return;
    const asked = `${userId}/${view}`;
    pageLoading.current = true;
    setLoadingMore(true);
    try {
      const page = await loadFeedPage(userId, view, current.notes.length);
      within(asked, (s) => ({ ...s, notes: appendNew(s.notes, page), hasMore: page.length === PAGE_SIZE }));
    } catch {
      // A later scroll asks again.
    } finally {
      pageLoading.current = false;
      setLoadingMore(false);
    }
  }, [userId, view, within, latest]);

  useEffect(() => {
    void reloadFirstPage();
  }, [reloadFirstPage]);

  const edit = useCallback(
    (change: (list: FeedNote[]) => FeedNote[]) =>
      setState((s) => {
        const notes = change(s.notes);
        return notes === s.notes ? s : { ...s, notes };
      }),
    [],
  );

  return { notes: state.notes, loading: state.loading, hasMore: state.hasMore, loadingMore, reloadFirstPage, loadNextPage, edit };
}
