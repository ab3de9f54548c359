import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../calendarTypes";

const spawn = vi.fn(async () => undefined);
const notifySetting = vi.fn(async () => true);
vi.mock("../../shell/native", () => ({ isDesktopShell: () => true }));
vi.mock(import("./toastWindow"), async (importOriginal) => ({
  ...(await importOriginal()),
  spawnMeetingToast: (...args: unknown[]) => spawn(...(args as [])),
}));
vi.mock("./notifySetting", () => ({ getNotifyCalendarEvents: () => notifySetting() }));

import { isNotified, MAX_MARKS, markNotified, pruneMarks, readMarks } from "./notifiedMarks";
import { cancelScheduledToasts, isCalendarToastImminent, scheduleMeetingToasts } from "./scheduleToasts";
import { toastAddress, toastLabel } from "./toastWindow";

const NOW = Date.parse("2026-03-02T09:00:00.000Z");
const iso = (secondsFromNow: number) => new Date(NOW + secondsFromNow * 1000).toISOString();
const event = (id: string, secondsFromNow: number, extra: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id,
  title: `Meeting ${id}`,
  start_time: iso(secondsFromNow),
  end_time: iso(secondsFromNow + 1800),
  all_day: false,
  location: null,
  conference_url: "https://meet.example.test/abc",
  source: "google",
  calendarName: "Work",
  attendees: [],
  ...extra,
});
const idle = () => false;

/** Runs time forward to just before and just after `ms`, answering how many toasts each saw. */
async function toastsAround(ms: number): Promise<[number, number]> {
  if (ms > 0) await vi.advanceTimersByTimeAsync(ms - 1);
  const before = spawn.mock.calls.length;
  await vi.advanceTimersByTimeAsync(1);
  return [before, spawn.mock.calls.length];
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  spawn.mockClear();
  notifySetting.mockClear();
  notifySetting.mockResolvedValue(true);
});
afterEach(() => {
  cancelScheduledToasts();
  vi.useRealTimers();
});

describe("scheduleMeetingToasts", () => {
  it.each([
    ["80 s ahead toasts after 70 s", 80, 70_000],
    ["5 s ahead toasts at once", 5, 0],
    ["10 s ahead toasts at once", 10, 0],
    ["4 s ago, still within the late limit, toasts at once", -4, 0],
  ])("%s, and marks the event once", async (_case, ahead, delay) => {
    scheduleMeetingToasts([event("e1", ahead)], idle);
    expect(await toastsAround(delay)).toEqual([0, 1]);
    expect(spawn).toHaveBeenCalledWith({
      id: "e1",
      title: "Meeting e1",
      start: iso(ahead),
      joinUrl: "https://meet.example.test/abc",
    });
    expect(isNotified("e1", iso(ahead))).toBe(true);
    scheduleMeetingToasts([event("e1", ahead)], idle);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(spawn).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["100 s ahead", event("e1", 100)],
    ["started 6 s ago", event("e1", -6)],
    ["all day", event("e1", 30, { all_day: true })],
  ])("an event %s gets no toast", async (_case, e) => {
    scheduleMeetingToasts([e], idle);
    await vi.advanceTimersByTimeAsync(200_000);
    expect(spawn).not.toHaveBeenCalled();
    expect(readMarks()).toEqual({});
  });

  it("keeps one timer across polls, replaces it for a moved start and drops it for a vanished event", async () => {
    for (let i = 0; i < 3; i++) scheduleMeetingToasts([event("e1", 60)], idle);
    await vi.advanceTimersByTimeAsync(20_000); // 40 s ahead now
    scheduleMeetingToasts([event("e1", 60)], idle, NOW + 20_000);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(spawn).toHaveBeenCalledTimes(1);

    spawn.mockClear();
    vi.setSystemTime(NOW);
    scheduleMeetingToasts([event("e2", 60)], idle);
    scheduleMeetingToasts([event("e2", 80)], idle); // moved: toasts at 70 s, not 50 s
    await vi.advanceTimersByTimeAsync(69_000);
    expect(spawn).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(spawn).toHaveBeenCalledTimes(1);

    spawn.mockClear();
    scheduleMeetingToasts([event("e3", 30)], idle, Date.now() - 30_000);
    scheduleMeetingToasts([], idle);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(spawn).not.toHaveBeenCalled();
  });

  it("a toast due while a recording is paused shows nothing and leaves no mark, so a later poll toasts it", async () => {
    let busy = true;
    scheduleMeetingToasts([event("e1", 20)], () => busy);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(spawn).not.toHaveBeenCalled();
    expect(readMarks()).toEqual({});
    busy = false;
    scheduleMeetingToasts([event("e1", 20)], () => busy, Date.now());
    await vi.advanceTimersByTimeAsync(1);
    expect(spawn).toHaveBeenCalledTimes(1);
  });

  it("with calendar reminders off the event is marked without a toast", async () => {
    notifySetting.mockResolvedValue(false);
    scheduleMeetingToasts([event("e1", 10)], idle);
    await vi.advanceTimersByTimeAsync(1);
    expect(spawn).not.toHaveBeenCalled();
    expect(isNotified("e1", iso(10))).toBe(true);
  });

  it("a spawn that fails before the window is asked for leaves no mark", async () => {
    spawn.mockRejectedValueOnce(new Error("no shell"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    scheduleMeetingToasts([event("e1", 10)], idle);
    await vi.advanceTimersByTimeAsync(1);
    expect(logged).toHaveBeenCalledWith("[MeetingToast] spawn failed:", expect.any(Error));
    expect(readMarks()).toEqual({});
    logged.mockRestore();
  });

  it("cancelling (sign-out) stops timers, also one whose setting read is still on its way", async () => {
    scheduleMeetingToasts([event("e1", 30)], idle);
    cancelScheduledToasts();
    await vi.advanceTimersByTimeAsync(60_000);
    let answer: (value: boolean) => void = () => undefined;
    notifySetting.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    scheduleMeetingToasts([event("e2", 5)], idle, Date.now());
    await vi.advanceTimersByTimeAsync(1);
    cancelScheduledToasts();
    answer(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(spawn).not.toHaveBeenCalled();
    expect(readMarks()).toEqual({});
  });

  it("a calendar toast is imminent within 60 s of its start until it fires", async () => {
    scheduleMeetingToasts([event("e1", 40)], idle);
    expect(isCalendarToastImminent()).toBe(true);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(isCalendarToastImminent()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(isCalendarToastImminent()).toBe(false);
    scheduleMeetingToasts([event("e2", 30 + 85)], idle, Date.now()); // 85 s ahead
    expect(isCalendarToastImminent()).toBe(false);
  });
});

describe("notified marks", () => {
  it("a 201st mark removes the oldest; a mark 49 hours old goes at the next prune", () => {
    for (let i = 0; i < MAX_MARKS; i++) markNotified(`e${i}`, "s", NOW + i);
    markNotified("new", "s", NOW + MAX_MARKS);
    const marks = readMarks();
    expect(Object.keys(marks)).toHaveLength(MAX_MARKS);
    expect(marks.e0).toBeUndefined();
    expect(marks.new).toBeDefined();

    localStorage.clear();
    markNotified("old", "s", NOW - 49 * 3600_000);
    markNotified("fresh", "s", NOW - 47 * 3600_000);
    pruneMarks(NOW);
    expect(Object.keys(readMarks())).toEqual(["fresh"]);
  });

  it.each([
    ["not JSON", "{"],
    ["an array", "[]"],
    ["null", "null"],
  ])("a stored value that is %s reads as no marks", (_case, stored) => {
    localStorage.setItem("nemba_desktop_calendar_notified_v2", stored);
    expect(readMarks()).toEqual({});
  });

  it("drops malformed entries and removes the older key even without the new one", () => {
    localStorage.setItem("nemba_desktop_calendar_notified_v1", "{}");
    expect(readMarks()).toEqual({});
    expect(localStorage.getItem("nemba_desktop_calendar_notified_v1")).toBeNull();
    localStorage.setItem(
      "nemba_desktop_calendar_notified_v2",
      JSON.stringify({ a: { startIso: "x", ts: 1 }, b: { startIso: 2, ts: 1 }, c: "x" }),
    );
    expect(readMarks()).toEqual({ a: { startIso: "x", ts: 1 } });
  });
});

describe("toast window address", () => {
  it.each([
    ["abc/def#1", "meeting-toast-abcdef1"],
    ["/#?!", "meeting-toast-unknown"],
    ["detected-1700000000", "meeting-toast-detected-1700000000"],
    ["x".repeat(50), `meeting-toast-${"x".repeat(40)}`],
  ])("id %s gives the label %s", (id, label) => expect(toastLabel(id)).toBe(label));

  it("carries the keys in order, the title cut to 200 characters, and the join address only when there is one", () => {
    expect(
      toastAddress({
        id: "e 1",
        title: "Plan & review",
        start: "2026-03-02T09:00:00Z",
        joinUrl: "https://m.test/x?a=1",
      }),
    ).toBe(
      "index.html?nemba-window=meeting-toast&eventId=e+1&title=Plan+%26+review&start=2026-03-02T09%3A00%3A00Z&join=https%3A%2F%2Fm.test%2Fx%3Fa%3D1&durationMs=10000",
    );
    const address = new URLSearchParams(toastAddress({ id: "e", title: "", start: "s" }).split("?")[1]);
    expect([...address.keys()]).toEqual(["nemba-window", "eventId", "title", "start", "durationMs"]);
    expect(address.get("title")).toBe("Meeting");
    expect(
      new URLSearchParams(toastAddress({ id: "e", title: "t".repeat(300), start: "s" }).split("?")[1]).get("title"),
    ).toHaveLength(200);
  });
});
