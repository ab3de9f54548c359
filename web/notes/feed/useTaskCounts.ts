// The task counts of the notes the feed shows, through the server state's
// cache: one entry per note, read for the notes that come into view (a page's
// or a search's together, in one request), again for a page read again, and
// for one note when one of its tasks changes. A reading asked for later
// replaces one still on its way; a failed one leaves what was shown.
import { type QueryClient, type UseQueryResult, useQueries, useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";
import { feedKeys, loadTasksOfNote, type NoteTasks } from "./feedApi";
import type { FeedNote, TaskCount } from "./types";

/** A realtime change of "tasks": a delete carries only the task's id. */
export interface TaskChange {
  new: Record<string, unknown>;
  old: Record<string, unknown>;
}

export function useTaskCounts(
  userId: string | null,
  notes: readonly FeedNote[],
  found: readonly FeedNote[] | null,
): ReadonlyMap<string, TaskCount> {
  const noteIds = useMemo(() => [...new Set([...notes, ...(found ?? [])].map((note) => note.id))], [notes, found]);
  const combine = useCallback(
    (results: UseQueryResult<NoteTasks>[]) => {
      const counts = new Map<string, TaskCount>();
      results.forEach(({ data }, at) => {
        if (data?.count) counts.set(noteIds[at], data.count);
      });
      return counts;
    },
    [noteIds],
  );
  return useQueries({
    queries: userId
      ? noteIds.map((noteId) => ({
          queryKey: feedKeys.tasksOf(userId, noteId),
          queryFn: () => loadTasksOfNote(userId, noteId),
          // Kept current by their page read again (useFeedData.ts) and the change feed of "tasks",
          // not read again one by one on focus or when shown again.
          staleTime: Number.POSITIVE_INFINITY,
        }))
      : [],
    combine,
  });
}

const readAgain = (client: QueryClient, userId: string, noteIds: Iterable<string>) => {
  for (const noteId of noteIds) void client.invalidateQueries({ queryKey: feedKeys.tasksOf(userId, noteId) });
};

/** Which note a task is of, by the tasks last read. */
function noteOfTask(client: QueryClient, userId: string, taskId: string): string | undefined {
  for (const [key, tasks] of client.getQueriesData<NoteTasks>({ queryKey: feedKeys.tasks(userId) }))
    if (tasks?.taskIds.includes(taskId)) return key[key.length - 1] as string;
  return undefined;
}

/** Reads the counts again: of a page read again, of the note whose task changed. */
export function useTaskRecount(userId: string | null) {
  const client = useQueryClient();
  const onPage = useCallback(
    (page: readonly FeedNote[]) => {
      if (userId)
        readAgain(
          client,
          userId,
          page.map((note) => note.id),
        );
    },
    [client, userId],
  );
  const onTaskChange = useCallback(
    (change: TaskChange) => {
      if (!userId) return;
      const noteIds = new Set<string>();
      for (const row of [change.new, change.old]) {
        const note = (row?.note_id as string | null | undefined) ?? noteOfTask(client, userId, row?.id as string);
        if (note) noteIds.add(note);
      }
      readAgain(client, userId, noteIds);
    },
    [client, userId],
  );
  return { onPage, onTaskChange };
}
