import { describe, expect, it } from "vitest";
import { createPendingFlows } from "./pendingFlows";

describe("task-app sign-ins waiting for their callback", () => {
  it.each<[string, (flows: ReturnType<typeof createPendingFlows>) => void, string, string | null | undefined, boolean]>([
    ["nothing started", () => undefined, "todoist", "s.desktop.todoist", false],
    ["started, the same state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "s.desktop.todoist", true],
    ["started, no state in the callback", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", null, true],
    ["started, another state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "forged.desktop.todoist", false],
    ["started for another provider", (f) => f.start("linear", "s.desktop.linear"), "todoist", "s.desktop.linear", false],
    ["an empty state is a state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "", false],
    ["restarted: only the newest state", (f) => (f.start("linear", "old"), f.start("linear", "new")), "linear", "old", false],
    ["cancelled", (f) => (f.start("linear", "s"), f.cancel("linear")), "linear", "s", false],
  ])("%s", (_, setUp, provider, state, accepted) => {
    const flows = createPendingFlows();
    setUp(flows);
    expect(flows.accept(provider, state)).toBe(accepted);
  });

  it("takes one callback per sign-in, and a refused one leaves the sign-in waiting", () => {
    const flows = createPendingFlows();
    flows.start("google_tasks", "s1");
    expect(flows.accept("google_tasks", "forged")).toBe(false);
    expect(flows.accept("google_tasks", "s1")).toBe(true);
    expect(flows.accept("google_tasks", "s1")).toBe(false);
  });
});
