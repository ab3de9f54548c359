import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/native", () => ({ invoke: vi.fn() }));

import { commands } from "../shell/catalogue";
import { invoke } from "../shell/native";
import { localDueTime } from "./dueTime";
import {
  addTaskToReminders,
  isAppleRemindersConnected,
  setAppleRemindersConnected,
  urgencyToPriority,
} from "./reminders";

const bridge = vi.mocked(invoke) as unknown as ReturnType<typeof vi.fn>;
const KEY = "nemba.reminders.appleConnected.v1";

beforeEach(() => {
  bridge.mockReset();
  localStorage.clear();
  // +05:30 all year, so a moment's local wall clock is known.
  vi.stubEnv("TZ", "Asia/Kolkata");
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe("urgency to Reminders priority", () => {
  it.each([
    ["critical", 1],
    ["high", 1],
    ["medium", 5],
    ["low", 9],
    ["urgent", null],
    ["High", null],
    ["", null],
    [null, null],
    [undefined, null],
  ])("%s gives %s", (urgency, priority) => expect(urgencyToPriority(urgency)).toBe(priority));
});

describe("the Reminders flag", () => {
  it('stores "1" when connected and removes the key when not', () => {
    expect(isAppleRemindersConnected()).toBe(false);
    setAppleRemindersConnected(true);
    expect([localStorage.getItem(KEY), isAppleRemindersConnected()]).toEqual(["1", true]);
    setAppleRemindersConnected(false);
    expect([localStorage.getItem(KEY), isAppleRemindersConnected()]).toEqual([null, false]);
    localStorage.setItem(KEY, "true");
    expect(isAppleRemindersConnected()).toBe(false);
  });

  it("counts a storage failure as not connected and ignores it on write", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(isAppleRemindersConnected()).toBe(false);
    expect(() => setAppleRemindersConnected(true)).not.toThrow();
  });
});

describe("the due time sent to the bridge", () => {
  it.each([
    ["UTC with milliseconds", "2025-03-14T09:30:00.000Z", "2025-03-14T15:00:00"],
    ["the backend's offset form", "2025-03-14T20:00:00+00:00", "2025-03-15T01:30:00"],
    ["a short offset, space form", "2025-03-14 09:30:00+00", "2025-03-14T15:00:00"],
    ["the local offset itself", "2025-03-14T09:30+05:30", "2025-03-14T09:30:00"],
    ["a wall-clock time", "2025-03-14T09:30", "2025-03-14T09:30"],
    ["a date alone", "2025-03-14", "2025-03-14"],
    ["an impossible moment", "2025-13-40T09:30:00Z", "2025-13-40T09:30:00Z"],
    ["no moment at all", "tomorrow", "tomorrow"],
  ])("%s", (_, given, sent) => expect(localDueTime(given)).toBe(sent));
});

describe("addTaskToReminders", () => {
  it.each([
    [
      "every field",
      { title: "Send deck", notes: "From the kickoff", dueIso: "2025-03-14T09:30", urgency: "high" },
      { title: "Send deck", notes: "From the kickoff", dueIso: "2025-03-14T09:30", priority: 1 },
    ],
    ["the title alone", { title: "Call Ana" }, { title: "Call Ana", notes: null, dueIso: null, priority: null }],
    [
      "empty notes and due",
      { title: "T", notes: "", dueIso: "", urgency: "low" },
      { title: "T", notes: null, dueIso: null, priority: 9 },
    ],
  ])("sends %s in the bridge's form", async (_, task, reminder) => {
    bridge.mockResolvedValue(true);
    await addTaskToReminders(task);
    expect(bridge.mock.calls).toEqual([[commands.addTaskToReminders, { reminder }]]);
  });

  it("answers the bridge's error text, and a failure when it does not answer true", async () => {
    bridge.mockRejectedValueOnce("Task list error: The task list cannot be opened");
    expect((await addTaskToReminders({ title: "T" })).error?.message).toBe(
      "Task list error: The task list cannot be opened",
    );
    bridge.mockResolvedValueOnce(false);
    expect((await addTaskToReminders({ title: "T" })).error?.message).toBe("Task list error: the task was not added");
    bridge.mockResolvedValueOnce(true);
    expect(await addTaskToReminders({ title: "T" })).toEqual({ data: null, error: null });
  });
});

describe("getRemindersAvailable", () => {
  beforeEach(() => vi.resetModules());

  it.each([
    ["an answer", () => bridge.mockResolvedValue(true), true],
    ["a failed command", () => bridge.mockRejectedValue("Command reminders_available not found"), false],
  ])("asks the bridge once per page load after %s", async (_, script, expected) => {
    script();
    const { getRemindersAvailable } = await import("./reminders");
    expect([await getRemindersAvailable(), await getRemindersAvailable()]).toEqual([expected, expected]);
    expect(bridge.mock.calls).toEqual([[commands.remindersAvailable]]);
  });
});
