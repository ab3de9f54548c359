// The feed's loaded notes: the first page, further pages on demand, and the
// edits that realtime changes and the screen's own actions make to them.
// A change of user or view starts the list afresh; replies for an earlier
// one are dropped. A further page starts after the last row of the page
// before, wherever live changes have put other notes meanwhile.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLatest } from "../../common/ui/useLatest";
import { cursorAt, type FeedCursor, loadFeedPage, PAGE_SIZE } from "./feedQueries";
import type { FeedNote, ViewMode } from "./types";

export interface FeedNotes {
  notes: FeedNote[];
  /** The first page of the view has not been read yet. */
  loading: boolean;
  /** The last reading of the first page failed (what was shown stays). */
  failed: boolean;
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
  failed: boolean;
  hasMore: boolean;
  /** The last row of the last page read. */
  cursor: FeedCursor | null;
}

const fresh = (scope: string): ListState => ({
  scope,
  notes: [],
  loading: true,
  failed: false,
  hasMore: false,
  cursor: null,
});
const pageEnd = (page: FeedNote[], before: FeedCursor | null) =>
  page.length > 0 ? cursorAt(page[page.length - 1]) : before;

function appendNew(list: FeedNote[], page: FeedNote[]): FeedNote[] {
  const known = new Set(list.map((note) => note.id));
  return [...list, ...page.filter((note) => !known.has(note.id))];
}

/** `onPage` hears of every page read for the list in force, the first included. */
export function useFeedNotes(
  userId: string | null,
  view: ViewMode,
  onPage: (page: FeedNote[]) => void = () => undefined,
): FeedNotes {
  const scope = `${userId}/${view}`;
  const [state, setState] = useState(() => fresh(scope));
  const [loadingMore, setLoadingMore] = useState(false);
  const pageLoading = useRef(false);
  if (state.scope !== scope) setState(fresh(scope));
  const latest = useLatest(state);
  const heard = useLatest(onPage);

  /** Applies the edit only while the list is still that of `asked`. */
  const within = useCallback(
    (asked: string, edit: (s: ListState) => ListState) => setState((s) => (s.scope === asked ? edit(s) : s)),
    [],
  );
  const pageRead = useCallback(
    (asked: string, page: FeedNote[]) => {
      if (latest.current.scope === asked) heard.current(page);
    },
    [latest, heard],
  );

  const reloadFirstPage = useCallback(() => {
    if (!userId) return Promise.resolve();
    const asked = `${userId}/${view}`;
    return loadFeedPage(userId, view, null).then(({ data: page }) => {
      if (!page) {
        within(asked, (s) => ({ ...s, loading: false, failed: true })); // the list stays as it was
        return;
      }
      pageRead(asked, page);
      within(asked, (s) => ({
        ...s,
        notes: page,
        hasMore: page.length === PAGE_SIZE,
        cursor: pageEnd(page, null),
        loading: false,
        failed: false,
      }));
    });
  }, [userId, view, within, pageRead]);

  const loadNextPage = useCallback(async () => {
    const current = latest.current;
    if (!userId || pageLoading.current || !current.hasMore) return;
    const asked = `${userId}/${view}`;
    pageLoading.current = true;
    setLoadingMore(true);
    const { data: page } = await loadFeedPage(userId, view, current.cursor);
    // After a failure a later scroll asks again.
    if (page) {
      pageRead(asked, page);
      within(asked, (s) => ({
        ...s,
        notes: appendNew(s.notes, page),
        hasMore: page.length === PAGE_SIZE,
        cursor: pageEnd(page, s.cursor),
      }));
    }
    pageLoading.current = false;
    setLoadingMore(false);
  }, [userId, view, within, latest, pageRead]);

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

  return {
    notes: state.notes,
    loading: state.loading,
    failed: state.failed,
    hasMore: state.hasMore,
    loadingMore,
    reloadFirstPage,
    loadNextPage,
    edit,
  };
}
