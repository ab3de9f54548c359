// The Actions screen's list: the tasks of all notes, a page at a time,
// through the server state's cache; a change on the "tasks-updates" channel
// while the screen is shown has the pages read again.
import { type InfiniteData, useInfiniteQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo } from "react";
import { subscribeToTables } from "../common/server/realtimeChannel";
import type { TaskRow } from "../notes";
import { readTaskPage, TASK_PAGE_SIZE, taskKeys } from "./tasksApi";

/** The pages as one list; a task that moved between pages while they were read is listed once. */
function listed(pages: readonly TaskRow[][]): TaskRow[] {
  const seen = new Set<string>();
  return pages.flat().filter((task) => !seen.has(task.id) && seen.add(task.id));
}

async function readPage(from: number): Promise<TaskRow[]> {
  try {
    return await readTaskPage(from);
  } catch (error) {
    if (from === 0) console.warn("[tasks] failed to load tasks:", error instanceof Error ? error.message : error);
    throw error;
  }
}

export function useTaskFeed() {
  const client = useQueryClient();
  const feed = useInfiniteQuery({
    queryKey: taskKeys.feed(),
    queryFn: ({ pageParam }) => readPage(pageParam),
    initialPageParam: 0,
    getNextPageParam: (last, pages) =>
      last.length === TASK_PAGE_SIZE ? pages.reduce((rows, page) => rows + page.length, 0) : undefined,
  });
  const pages = feed.data?.pages;
  const tasks = useMemo(() => listed(pages ?? []), [pages]);

  const setTasks = useCallback(
    (update: (tasks: TaskRow[]) => TaskRow[]) =>
      client.setQueryData<InfiniteData<TaskRow[], number>>(taskKeys.feed(), (data) =>
        data ? { ...data, pages: data.pages.map(update) } : data,
      ),
    [client],
  );

  const { hasNextPage, isFetching, fetchNextPage } = feed;
  const loadMore = useCallback(() => {
    if (hasNextPage && !isFetching) void fetchNextPage();
  }, [hasNextPage, isFetching, fetchNextPage]);

  useEffect(
    () =>
      subscribeToTables("tasks-updates", [
        { table: "tasks", onChange: () => void client.invalidateQueries({ queryKey: taskKeys.feed() }) },
      ]),
    [client],
  );

  return {
    tasks,
    setTasks,
    loading: feed.isPending,
    pageLoading: feed.isFetchingNextPage,
    hasMore: hasNextPage,
    loadMore,
  };
}
