import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PENDING_FLOW_MS } from "../../common/pendingFlow";
import { createPendingFlows } from "./pendingFlows";

type Flows = ReturnType<typeof createPendingFlows>;
const T = Date.UTC(2026, 2, 14, 9, 30);
const minutes = (n: number) => n * 60_000;
/** Moves the fake clock to `ms` after T. */
const at = (ms: number) => vi.setSystemTime(T + ms);

describe("task-app sign-ins waiting for their callback", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[string, (flows: Flows) => void, string, string | null | undefined, boolean]>([
    ["nothing started", () => undefined, "todoist", "s.desktop.todoist", false],
    ["started, the same state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "s.desktop.todoist", true],
    ["started, no state in the callback", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", null, true],
    ["started, another state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "forged.desktop.todoist", false],
    ["started for another provider", (f) => f.start("linear", "s.desktop.linear"), "todoist", "s.desktop.linear", false],
    ["an empty state is a state", (f) => f.start("todoist", "s.desktop.todoist"), "todoist", "", false],
    ["restarted: only the newest state", (f) => (f.start("linear", "old"), f.start("linear", "new")), "linear", "old", false],
    ["cancelled", (f) => (f.start("linear", "s"), f.cancel("linear")), "linear", "s", false],
    ["just before ten minutes", (f) => (f.start("todoist", "s"), at(PENDING_FLOW_MS - 1)), "todoist", "s", true],
    ["after ten minutes", (f) => (f.start("todoist", "s"), at(PENDING_FLOW_MS)), "todoist", "s", false],
    ["after ten minutes, without a state", (f) => (f.start("todoist", "s"), at(minutes(30))), "todoist", undefined, false],
    [
      "restarted nine minutes in: ten minutes from the restart",
      (f) => (f.start("linear", "old"), at(minutes(9)), f.start("linear", "new"), at(minutes(18))),
      "linear",
      "new",
      true,
    ],
    ["the clock turned back before the start", (f) => (f.start("todoist", "s"), at(-1)), "todoist", "s", false],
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

  it("a sign-in that ran out is forgotten: turning the clock back does not bring it back", () => {
    const flows = createPendingFlows();
    flows.start("ticktick", "s");
    at(PENDING_FLOW_MS);
    expect(flows.accept("ticktick", "s")).toBe(false);
    at(minutes(1));
    expect(flows.accept("ticktick", "s")).toBe(false);
  });
});
