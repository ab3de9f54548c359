import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";

const handlers = new Map<string, (payload: unknown) => void>();
vi.mock("../../shell/native", () => ({
  isDesktopShell: () => true,
  listen: async (event: { name: string }, handler: (payload: unknown) => void) => {
    handlers.set(event.name, handler);
    return () => handlers.delete(event.name);
  },
}));
vi.mock("../../recording", () => ({ useRecording: () => ({ phase: "idle", requestAutoStop: () => undefined }) }));
const spawn = vi.fn(async (_args: unknown) => undefined);
vi.mock("./toastWindow", () => ({ spawnMeetingToast: (args: unknown) => spawn(args) }));
vi.mock("./scheduleToasts", () => ({ isCalendarToastImminent: () => false }));

import { nativeEvents } from "../../shell/catalogue";
import { MeetingPresence, type MeetingSwitches } from "./MeetingPresence";

vi.spyOn(console, "debug").mockImplementation(() => undefined);

const started = () => handlers.get(nativeEvents.meetingStarted.name)!({ app: "Zoom", source: "both" });

/** A switch whose reads wait until `answer` is called. */
function slowSwitch() {
  const waiting: Array<(value: boolean) => void> = [];
  return {
    read: () => new Promise<boolean>((resolve) => waiting.push(resolve)),
    answer: (value: boolean) => waiting.splice(0).forEach((resolve) => resolve(value)),
  };
}

async function mounted(notifyMeetingStart: () => Promise<boolean>) {
  const switches: MeetingSwitches = { notifyMeetingStart, autoStopOnMeetingEnd: async () => true };
  const view = render(<MeetingPresence switches={switches} />);
  await act(async () => undefined);
  return view;
}

afterEach(() => {
  spawn.mockClear();
  vi.useRealTimers();
});

describe("detected meetings", () => {
  it("a burst that arrives while the setting is being read gives one toast", async () => {
    const setting = slowSwitch();
    const view = await mounted(setting.read);
    started();
    started();
    await act(async () => setting.answer(true));
    expect(spawn).toHaveBeenCalledTimes(1);
    view.unmount();
  });

  it("a prompt switched off does not throttle the next meeting once it is switched on", async () => {
    vi.useFakeTimers({ now: Date.parse("2026-03-02T09:00:00Z") });
    let on = false;
    const view = await mounted(async () => on);
    started();
    await act(async () => undefined);
    expect(spawn).not.toHaveBeenCalled();
    on = true;
    vi.advanceTimersByTime(2_000);
    started();
    await act(async () => undefined);
    expect(spawn).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});
