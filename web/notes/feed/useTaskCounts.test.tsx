import { afterEach, expect, test, vi } from "vitest";
import { render } from "../../testing/render";
import type { NoteTasks } from "./feedApi";
import type { FeedNote, TaskCount } from "./types";
import { type TaskChange, useTaskCounts, useTaskRecount } from "./useTaskCounts";

const read = vi.hoisted(() => vi.fn<(userId: string, noteId: string) => Promise<NoteTasks>>());
vi.mock("./feedApi", async (actual) => ({ ...(await actual<object>()), loadTasksOfNote: read }));

const notes = [{ id: "n1" }, { id: "n2" }] as FeedNote[];
const tasks = (count: TaskCount | null, ...taskIds: string[]): NoteTasks => ({ count, taskIds });

let seen: { counts: ReadonlyMap<string, TaskCount>; onTaskChange: (change: TaskChange) => void };
const keep = (value: typeof seen) => {
  seen = value;
};
function Counts() {
  keep({ counts: useTaskCounts("u1", notes, null), onTaskChange: useTaskRecount("u1").onTaskChange });
  return null;
}

afterEach(() => read.mockReset());

// A delete names only the task; the note it was of is known from the tasks read before.
test.each([
  { case: "read", second: () => Promise.resolve(tasks({ done: 1, total: 1 }, "t1")), shown: { done: 1, total: 1 } },
  { case: "failed", second: () => Promise.reject(new Error("down")), shown: { done: 1, total: 2 } },
])("a deleted task's note is read again and shows the reading if it did not fail: $case", async ({ second, shown }) => {
  read.mockImplementation(async (_user, note) =>
    note === "n1" ? tasks({ done: 1, total: 2 }, "t1", "t2") : tasks(null),
  );
  const screen = render(<Counts />);
  await screen.settle();
  expect(seen.counts).toEqual(new Map([["n1", { done: 1, total: 2 }]]));

  read.mockReset();
  read.mockImplementation(second);
  seen.onTaskChange({ new: {}, old: { id: "t2" } });
  await screen.settle();
  expect(read.mock.calls).toEqual([["u1", "n1"]]);
  expect(seen.counts).toEqual(new Map([["n1", shown]]));
  screen.unmount();
});
