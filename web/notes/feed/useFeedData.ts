// What the feed reads, kept current: its notes, the search, the task counts
// and recording lengths of both, the context beside them and the pending uploads. Realtime changes
// edit the notes in place; label links and labels are read again, and the
// task counts of a note whose tasks changed. The recording overlay
// closing, the window regaining focus, the connection coming back and a
// session refreshed after a failed first page bring everything up to date.
import { useCallback, useEffect, useRef } from "react";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { useAuth } from "../../common/session/AuthProvider";
import { useLatest } from "../../common/ui/useLatest";
import { onUploadedNote } from "../../recording";
import { applyNoteChange, type NoteChange } from "./noteChanges";
import type { FeedNote, ViewMode } from "./types";
import { useFeedContext } from "./useFeedContext";
import { useFeedNotes } from "./useFeedNotes";
import { useFeedSearch } from "./useFeedSearch";
import { usePendingUploads } from "./usePendingUploads";
import { useRecordingLengths } from "./useRecordingLengths";
import { type TaskChange, useTaskCounts, useTaskRecount } from "./useTaskCounts";

export function useFeedData(userId: string | null, view: ViewMode, searchText: string, overlayVisible: boolean) {
  const recount = useTaskRecount(userId);
  const feed = useFeedNotes(userId, view, recount.onPage);
  const search = useFeedSearch(userId, view, searchText);
  const tasks = useTaskCounts(userId, feed.notes, search.results);
  const lengths = useRecordingLengths(feed.notes, search.results);
  const context = useFeedContext(userId);
  const pending = usePendingUploads();
  const refreshPending = pending.refresh;

  const { edit: editFeed } = feed;
  const { edit: editSearch } = search;
  /** The same edit of the loaded notes and of the search's results. */
  const editLists = useCallback(
    (change: (list: FeedNote[]) => FeedNote[]) => {
      editFeed(change);
      editSearch(change);
    },
    [editFeed, editSearch],
  );

  // Joined again after the connection was lost, the channel missed what
  // changed meanwhile, and those three are read again (on the first join
  // only when the first page could not be read).
  const live = useLatest({ feed, search, context, recount, userId, view });
  useEffect(() => {
    if (!userId) return;
    const onNote = (change: NoteChange) => {
      const { feed: f, search: s, userId: me, view: v } = live.current;
      f.edit((list) => applyNoteChange(list, change, v, me!, true));
      s.edit((list) => applyNoteChange(list, change, v, me!, false));
    };
    let joined = false;
    const onJoined = () => {
      const { feed: f, context: c } = live.current;
      if (joined || f.failed) {
        void f.reloadFirstPage();
        void c.reloadLabels();
      }
      joined = true;
    };
    return subscribeToTables(
      "notes-updates",
      [
        { table: "notes", onChange: (change) => onNote(change as unknown as NoteChange) },
        { table: "note_labels", onChange: () => void live.current.feed.reloadFirstPage() },
        { table: "labels", onChange: () => void live.current.context.reloadLabels() },
        { table: "tasks", onChange: (change) => live.current.recount.onTaskChange(change as unknown as TaskChange) },
      ],
      onJoined,
    );
  }, [userId, view, live]);

  // A recording that became a note (from its upload card or its pending row)
  // shows at once, without waiting for the change feed.
  useEffect(() => onUploadedNote(() => void live.current.feed.reloadFirstPage()), [live]);

  const overlayWasVisible = useRef(overlayVisible);
  useEffect(() => {
    const closed = overlayWasVisible.current && !overlayVisible;
    overlayWasVisible.current = overlayVisible;
    if (!closed) return;
    const { feed: f, context: c } = live.current;
    void f.reloadFirstPage();
    void c.reloadUpcoming();
    refreshPending();
  }, [overlayVisible, live, refreshPending]);

  const reloadAll = useLatest(() => {
    void context.reloadUpcoming();
    void feed.reloadFirstPage();
    refreshPending();
    void context.reloadLabels();
  });
  // The labels and the upcoming meetings are read again on focus and reconnection by the cache
  // itself; the first page (the cache keeps every page, so it is not left to it) and the pending
  // uploads (no server read) are this screen's to refresh.
  const reloadOnReturn = useLatest(() => {
    void feed.reloadFirstPage();
    refreshPending();
  });
  useEffect(() => {
    const reload = () => reloadOnReturn.current();
    window.addEventListener("focus", reload);
    window.addEventListener("online", reload);
    return () => {
      window.removeEventListener("focus", reload);
      window.removeEventListener("online", reload);
    };
  }, [reloadOnReturn]);
  // A kept session refreshed only once the backend replies again: what it could not read is read now.
  const accessToken = useAuth().session?.access_token;
  useEffect(() => {
    if (live.current.feed.failed) reloadAll.current();
  }, [accessToken, live, reloadAll]);

  const retry = useCallback(() => reloadAll.current(), [reloadAll]);
  return { feed, search, context, tasks, lengths, pending, editLists, reloadAll: retry };
}

export type FeedData = ReturnType<typeof useFeedData>;
