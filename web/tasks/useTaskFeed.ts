// The Actions screen's list: the tasks of all notes, a page at a time, kept
// current by the "tasks-updates" channel while the screen is shown.
import { useCallback, useEffect, useRef, useState } from "react";
import { subscribeToTables, type TableChange } from "../common/realtimeChannel";
import type { TaskRow } from "../notes";
import { getBackendClient } from "../shell/backendClient";

const PAGE_SIZE = 30;
const SELECT = "*, notes(title)";
const LISTED_STATUSES = ["pending", "triggered", "completed"];

const pageQuery = (from: number) =>
  getBackendClient()
    .from("tasks")
    .select(SELECT)
    .in("status", LISTED_STATUSES)
    .order("time_to_trigger", { ascending: true })
    .range(from, from + PAGE_SIZE - 1);

/** Appends the rows not listed yet (a task that arrived live may come again in a later page). */
const withNew = (tasks: TaskRow[], rows: TaskRow[]) => {
  const listed = new Set(tasks.map((t) => t.id));
  return [...tasks, ...rows.filter((row) => !listed.has(row.id))];
};

export function useTaskFeed() {
  const [tasks, setTasks] = useState<TaskRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [pageLoading, setPageLoading] = useState(false);
  const [hasMore, setHasMore] = useState(false);
  const offset = useRef(0);
  const busy = useRef(true);
  const more = useRef(false);

  const takePage = useCallback((rows: TaskRow[], replace: boolean) => {
    setTasks((tasks) => (replace ? rows : withNew(tasks, rows)));
    offset.current = (replace ? 0 : offset.current) + rows.length;
    more.current = rows.length === PAGE_SIZE;
    setHasMore(more.current);
  }, []);

  useEffect(() => {
    let live = true;
    void pageQuery(0).then(
      ({ data, error }) => {
        if (!live) return;
        if (!error) takePage((data ?? []) as TaskRow[], true);
        else console.warn("[tasks] failed to load tasks:", error.message);
        busy.current = false;
        setLoading(false);
      },
      (error: unknown) => {
        if (!live) return;
        console.warn("[tasks] failed to load tasks:", error);
        busy.current = false;
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [takePage]);

  const loadMore = useCallback(() => {
    if (!more.current || busy.current) return;
    busy.current = true;
    setPageLoading(true);
    const done = () => {
      busy.current = false;
      setPageLoading(false);
    };
    void pageQuery(offset.current).then(({ data, error }) => {
      if (!error) takePage((data ?? []) as TaskRow[], false);
      done();
    }, done);
  }, [takePage]);

  useEffect(() => {
    const onChange = (change: TableChange) => {
      if (change.eventType === "INSERT") {
        const row = change.new as Partial<TaskRow>;
        if (row.status === "dismissed" || typeof row.id !== "string") return;
        void getBackendClient()
          .from("tasks")
          .select(SELECT)
          .eq("id", row.id)
          .single()
          .then(({ data }) => {
            const task = data as TaskRow | null;
            if (!task || task.status === "dismissed") return;
            setTasks((tasks) => (tasks.some((t) => t.id === task.id) ? tasks : [task, ...tasks]));
          });
      } else if (change.eventType === "UPDATE") {
        const row = change.new as Partial<TaskRow>;
        if (row.status === "dismissed") setTasks((tasks) => tasks.filter((t) => t.id !== row.id));
        else setTasks((tasks) => tasks.map((t) => (t.id === row.id ? { ...t, ...row } : t)));
      } else if (change.eventType === "DELETE") {
        const id = (change.old as Partial<TaskRow>).id;
        setTasks((tasks) => tasks.filter((t) => t.id !== id));
      }
    };
    return subscribeToTables("tasks-updates", [{ table: "tasks", onChange }]);
  }, []);

  return { tasks, setTasks, loading, pageLoading, hasMore, loadMore };
}
