// The note's action items: completed, reopened and dismissed at once on the
// page, then written; the list itself follows the "tasks-" channel.
import { useMutation } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { writeTask } from "./noteApi";
import type { TaskRow } from "./types";

/** Pending and triggered tasks: the number on the "Action" tab. */
export const openTaskCount = (tasks: readonly TaskRow[]) =>
  tasks.filter((t) => t.status === "pending" || t.status === "triggered").length;

export function useNoteTasks(setTasks: (update: (tasks: TaskRow[]) => TaskRow[]) => void) {
  const [recentlyCompletedTaskIds, setRecent] = useState<ReadonlySet<string>>(new Set());
  const [openTask, setOpenTask] = useState<TaskRow | null>(null);
  const { mutate: write } = useMutation({
    mutationFn: ({ id, values }: { id: string; values: Partial<TaskRow> }) => writeTask(id, values),
  });

  const change = useCallback(
    (id: string, values: Partial<TaskRow>) => {
      setTasks((tasks) => tasks.map((t) => (t.id === id ? { ...t, ...values } : t)));
      setOpenTask((open) => (open?.id === id ? { ...open, ...values } : open));
      write({ id, values });
    },
    [setTasks, write],
  );

  const without = (set: ReadonlySet<string>, id: string) => new Set([...set].filter((x) => x !== id));

  const complete = useCallback(
    (task: TaskRow) => {
      setRecent((set) => new Set([...set, task.id]));
      change(task.id, { status: "completed", completed_at: new Date().toISOString() });
    },
    [change],
  );

  const reopen = useCallback(
    (task: TaskRow) => {
      setRecent((set) => without(set, task.id));
      change(task.id, { status: "pending", completed_at: null });
    },
    [change],
  );

  const dismiss = useCallback(
    (task: TaskRow) => {
      setTasks((tasks) => tasks.filter((t) => t.id !== task.id));
      setOpenTask((open) => (open?.id === task.id ? null : open));
      write({ id: task.id, values: { status: "dismissed" } });
    },
    [setTasks, write],
  );

  const toggle = useCallback(
    (task: TaskRow) => (task.status === "completed" ? reopen(task) : complete(task)),
    [complete, reopen],
  );
  const strikeFinished = useCallback((id: string) => setRecent((set) => without(set, id)), []);

  return { recentlyCompletedTaskIds, openTask, setOpenTask, complete, reopen, dismiss, toggle, strikeFinished };
}
