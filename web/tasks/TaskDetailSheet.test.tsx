import { act } from "react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import type { TaskRow } from "../notes";
import { render } from "../testing/render";

const toast = { success: vi.fn(), error: vi.fn() };
vi.mock("../common/ui/ToastProvider", () => ({ useToast: () => toast }));
let finishSend: (message: string) => void = () => undefined;
let failSend: () => void = () => undefined;
const target = vi.hoisted(() => ({ current: { id: "todoist", name: "Todoist" } }));
vi.mock("./quickSend", () => ({
  resolveSendTarget: async () => target.current,
  sendTask: () =>
    new Promise((resolve) => {
      finishSend = (message) => resolve({ data: message, error: null });
      failSend = () => resolve({ data: null, error: new Error("refused") });
    }),
}));

import { TaskDetailSheet } from "./TaskDetailSheet";

const task = (id: string, description: string): TaskRow =>
  ({
    id,
    note_id: "n1",
    status: "pending",
    completed_at: null,
    time_to_trigger: null,
    description,
    urgency: "high",
  }) as TaskRow;

describe("the task detail sheet's send", () => {
  it("a send that ends after another task was opened completes its own task and leaves the other sheet open", async () => {
    const onClose = vi.fn();
    const onComplete = vi.fn();
    const sheet = (shown: TaskRow) => (
      <MemoryRouter>
        <TaskDetailSheet task={shown} onClose={onClose} onComplete={onComplete} onUncomplete={() => undefined} />
      </MemoryRouter>
    );
    const first = task("t1", "Send the deck");
    const view = render(sheet(first));
    await view.settle();
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent === "Add to Todoist")!;
    act(() => button.click());
    view.rerender(sheet(task("t2", "Book the room")));

    await act(async () => finishSend("Added to Todoist"));
    expect(onComplete).toHaveBeenCalledWith(first);
    expect(toast.success).toHaveBeenCalledWith("Added to Todoist");
    expect(onClose).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain("Book the room");
    view.unmount();
  });

  it.each([
    [{ id: "todoist", name: "Todoist" }, "Couldn't add to Todoist."],
    [{ id: "apple_reminders", name: "Tasks" }, "Couldn't add to Tasks. Check that Evolution Data Server is running"],
  ])("a failed send to %j says %j, pointing at the desktop's task store only for its task list", async (app, line) => {
    target.current = app;
    const view = render(
      <MemoryRouter>
        <TaskDetailSheet
          task={task("t3", "Call back")}
          onClose={() => undefined}
          onComplete={() => undefined}
          onUncomplete={() => undefined}
        />
      </MemoryRouter>,
    );
    await view.settle();
    act(() => [...document.querySelectorAll("button")].find((b) => b.textContent === `Add to ${app.name}`)!.click());
    await act(async () => failSend());
    const shown = document.querySelector("[role=alert]")!.textContent!;
    expect(shown.startsWith(line)).toBe(true);
    expect(shown.includes("Evolution")).toBe(app.id === "apple_reminders");
    view.unmount();
  });
});
