// How a realtime change of "notes" edits a loaded list. Updates and deletes
// carry only the primary key of the old row; the new row has every column.
import { noteFromChange } from "./feedApi";
import type { FeedNote, ViewMode } from "./types";

export interface NoteChange {
  eventType: "INSERT" | "UPDATE" | "DELETE";
  new: Record<string, unknown>;
  old: Record<string, unknown>;
}

const inView = (row: Record<string, unknown>, view: ViewMode) => (row.archived_at == null) === (view === "active");

/**
 * The list after the change. An insert of the user's own active note goes
 * first (in the active view, and only where `acceptInserts`); an update is
 * merged into its loaded row while the row stays in the view and otherwise
 * takes it out; a delete takes the row out.
 */
export function applyNoteChange(
  list: FeedNote[],
  change: NoteChange,
  view: ViewMode,
  userId: string,
  acceptInserts: boolean,
): FeedNote[] {
  switch (change.eventType) {
    case "INSERT": {
      const row = change.new;
      if (!acceptInserts || view !== "active" || row.user_id !== userId || !inView(row, view)) return list;
      if (list.some((note) => note.id === row.id)) return list;
      return [noteFromChange(row), ...list];
    }
    case "UPDATE": {
      const index = list.findIndex((note) => note.id === change.new.id);
      if (index < 0) return list;
      if (!inView(change.new, view)) return list.filter((_, i) => i !== index);
      const next = [...list];
      next[index] = { ...next[index], ...change.new } as FeedNote;
      return next;
    }
    case "DELETE":
      return list.some((note) => note.id === change.old.id) ? list.filter((note) => note.id !== change.old.id) : list;
    default:
      return list;
  }
}
