import { act } from "react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import type { TaskRow } from "../notes";

const toast = { success: vi.fn(), error: vi.fn() };
vi.mock("../common/ToastProvider", () => ({ useToast: () => toast }));
let finishSend: (message: string) => void = () => undefined;
vi.mock("./quickSend", () => ({
  resolveSendTarget: async () => ({ id: "todoist", name: "Todoist" }),
  sendTask: () =>
    new Promise((resolve) => {
      finishSend = (message) => resolve({ data: message, error: null });
    }),
}));

import { TaskDetailSheet } from "./TaskDetailSheet";

const task = (id: string, description: string): TaskRow =>
  ({ id, note_id: "n1", status: "pending", completed_at: null, time_to_trigger: null, description, urgency: "high" }) as TaskRow;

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
    await act(async () => undefined);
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
});
