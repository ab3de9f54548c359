// The task counts of the notes the feed has loaded: read for each page and
// each search's results as they arrive, and again for one note when one of
// its tasks changes. A later reading of a note wins over an earlier one that
// comes back late.
import { useCallback, useRef, useState } from "react";
import { loadTaskCounts } from "./feedApi";
import type { TaskCount } from "./types";

/** A realtime change of "tasks": a delete carries only the task's id. */
export interface TaskChange {
  new: Record<string, unknown>;
  old: Record<string, unknown>;
}

export function useTaskCounts(userId: string | null) {
  const [counts, setCounts] = useState<ReadonlyMap<string, TaskCount>>(new Map());
  // Which note each task read belongs to, for the deletes.
  const taskNotes = useRef(new Map<string, string>());
  // The latest reading asked for each note.
  const asked = useRef(new Map<string, number>());
  const tickets = useRef(0);

  const countFor = useCallback(
    async (noteIds: readonly string[]) => {
      if (!userId || noteIds.length === 0) return;
      const ticket = ++tickets.current;
      for (const id of noteIds) asked.current.set(id, ticket);
      const { data } = await loadTaskCounts(userId, noteIds);
      if (!data) return; // what was shown stays
      for (const [task, note] of data.taskNotes) taskNotes.current.set(task, note);
      const current = noteIds.filter((id) => asked.current.get(id) === ticket);
      if (current.length === 0) return;
      setCounts((before) => {
        const next = new Map(before);
        for (const id of current) {
          const count = data.counts.get(id);
          if (count) next.set(id, count);
          else next.delete(id);
        }
        return next;
      });
    },
    [userId],
  );

  const onTaskChange = useCallback(
    (change: TaskChange) => {
      const noteIds = new Set<string>();
      for (const row of [change.new, change.old]) {
        const note = (row?.note_id as string | null | undefined) ?? taskNotes.current.get(row?.id as string);
        if (note) noteIds.add(note);
      }
      void countFor([...noteIds]);
    },
    [countFor],
  );

  return { counts, countFor, onTaskChange };
}
