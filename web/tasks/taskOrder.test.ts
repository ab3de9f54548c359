import { describe, expect, it } from "vitest";
import { groupTasks, pendingCount, sortTasks } from "./taskOrder";
import type { Task } from "./types";

const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  note_id: "n",
  status: "pending",
  completed_at: null,
  time_to_trigger: null,
  ...fields,
});
const ids = (tasks: Task[]) => tasks.map((t) => t.id);

describe("task order", () => {
  it.each([
    [
      "urgency first; an unknown urgency ranks with low and ties keep their input order",
      [
        task("high", { urgency: "high" }),
        task("critical", { urgency: "critical" }),
        task("odd", { urgency: "someday" }),
        task("low", { urgency: "low" }),
      ],
      ["critical", "high", "odd", "low"],
    ],
    [
      "equal urgency: by due time, a task without one last",
      [
        task("none", { urgency: "medium" }),
        task("late", { urgency: "medium", time_to_trigger: "2026-03-02T10:00:00Z" }),
        task("early", { urgency: "medium", time_to_trigger: "2026-03-01T10:00:00+02:00" }),
      ],
      ["early", "late", "none"],
    ],
    [
      "completed after open, the latest completion first, a missing time last",
      [
        task("done-unknown", { status: "completed" }),
        task("done-old", { status: "completed", completed_at: "2026-01-01T00:00:00Z" }),
        task("open", { status: "triggered", urgency: "low" }),
        task("done-new", { status: "completed", completed_at: "2026-02-01T00:00:00Z" }),
      ],
      ["open", "done-new", "done-old", "done-unknown"],
    ],
  ])("%s", (_, input, expected) => {
    expect(ids(sortTasks(input))).toEqual(expected);
  });

  it("groups the shown tasks into to-do and completed and leaves dismissed ones out", () => {
    const tasks = [
      task("done", { status: "completed", completed_at: "2026-01-01T00:00:00Z" }),
      task("gone", { status: "dismissed", urgency: "critical" }),
      task("b", { urgency: "low" }),
      task("a", { urgency: "high", status: "triggered" }),
    ];
    const { todo, completed } = groupTasks(tasks);
    expect(ids(todo)).toEqual(["a", "b"]);
    expect(ids(completed)).toEqual(["done"]);
    expect(pendingCount(tasks)).toBe(2);
    expect(groupTasks([task("x", { status: "completed" })]).todo).toEqual([]);
  });
});
