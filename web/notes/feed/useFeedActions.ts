// What the feed does to its notes: archiving, deleting, merging, and the
// sync button's reading of everything again.
import { useState } from "react";
import { failureText } from "../../common/server/result";
import { useAlert } from "../../common/ui/AlertProvider";
import { deleteNote } from "../notesApi";
import { mergeNotes, setArchived } from "./feedApi";
import { mergeOrder } from "./feedFilters";
import type { FeedNote, ViewMode } from "./types";
import type { FeedData } from "./useFeedData";
import type { FeedSelection } from "./useFeedSelection";

const without = (ids: ReadonlySet<string>) => (list: FeedNote[]) =>
  list.some((note) => ids.has(note.id)) ? list.filter((note) => !ids.has(note.id)) : list;

export function useFeedActions(data: FeedData, selection: FeedSelection, view: ViewMode, loaded: readonly FeedNote[]) {
  const { feed, context, pending, editLists } = data;
  const showAlert = useAlert();
  const [merging, setMerging] = useState(false);
  const [syncing, setSyncing] = useState(false);

  /** Takes the notes out of the view at once and archives (or, in the archive, unarchives) them. */
  const archive = (ids: ReadonlySet<string>) => {
    editLists(without(ids));
    void setArchived([...ids], view === "active" ? new Date().toISOString() : null);
  };

  const remove = async (note: FeedNote) => {
    const { error } = await deleteNote(note.id);
    if (!error) editLists(without(new Set([note.id])));
  };
  const removeSelected = async () => {
    const ids = [...selection.selected];
    const results = await Promise.all(ids.map((id) => deleteNote(id)));
    editLists(without(new Set(ids.filter((_, i) => !results[i].error))));
    selection.leave();
  };

  const merge = async (archiveOriginals: boolean) => {
    setMerging(true);
    const ids = mergeOrder(
      loaded.filter((note, i, all) => selection.selected.has(note.id) && all.findIndex((n) => n.id === note.id) === i),
    );
    const { error } = await mergeNotes(ids);
    if (error) {
      console.error("[merge-notes] failed:", error);
      showAlert(failureText(error, "Could not merge the selected notes. Please try again."));
    } else {
      if (archiveOriginals) await setArchived(ids, new Date().toISOString());
      selection.leave();
      await feed.reloadFirstPage();
    }
    setMerging(false);
  };

  const sync = async () => {
    setSyncing(true);
    const { calendar } = context;
    await Promise.all([
      calendar?.syncNow({ force: true }).catch(() => undefined),
      feed.reloadFirstPage(),
      context.reloadLabels(),
    ]);
    await context.reloadUpcoming();
    pending.refresh();
    calendar?.notifyCalendarsResynced();
    setSyncing(false);
  };

  return { archive, remove, removeSelected, merge, merging, sync, syncing };
}

export type FeedActions = ReturnType<typeof useFeedActions>;
