import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import type { TaskRow } from "../notes";
import { render } from "../testing/render";

const backend = vi.hoisted(() => ({
  stored: [] as { id: string }[],
  onChange: null as ((change: unknown) => void) | null,
}));
vi.mock("./tasksApi", async (original) => ({
  ...(await original<object>()),
  readTaskPage: async (from: number) => backend.stored.slice(from, from + 30),
}));
vi.mock("../common/server/realtimeChannel", () => ({
  subscribeToTables: (_name: string, feeds: { onChange: (change: unknown) => void }[]) => {
    backend.onChange = feeds[0].onChange;
    return () => undefined;
  },
}));

import { useTaskFeed } from "./useTaskFeed";

function Feed() {
  const { tasks } = useTaskFeed();
  return <p>{tasks.map((task: TaskRow) => task.id).join(",")}</p>;
}

describe("useTaskFeed", () => {
  it.each([
    ["a task made elsewhere", "INSERT", ["a", "b"], "a,b"],
    ["a task dismissed elsewhere", "UPDATE", [], ""],
    ["a task deleted", "DELETE", [], ""],
  ])("reads the list again for %s on the change feed", async (_case, eventType, after, shown) => {
    backend.stored = [{ id: "a" }];
    const view = render(<Feed />);
    await view.settle();
    expect(view.container.textContent).toBe("a");

    backend.stored = after.map((id) => ({ id }));
    act(() => backend.onChange?.({ eventType, new: {}, old: {} }));
    await view.settle();
    expect(view.container.textContent).toBe(shown);
    view.unmount();
  });
});
