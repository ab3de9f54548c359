import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import type { RecordingValue } from "./types";

let current: RecordingValue;
vi.mock("./RecordingProvider", () => ({ useRecording: () => current }));
const handlers = new Map<string, () => void>();
vi.mock("../shell/native", () => ({
  isDesktopShell: () => true,
  on: (event: { name: string }, handler: () => void) => ({ event, handler }),
  listenAll: (table: Array<{ event: { name: string }; handler: () => void }>) => {
    for (const { event, handler } of table) handlers.set(event.name, handler);
    return () => table.forEach(({ event }) => handlers.delete(event.name));
  },
}));

let finishSpawn: () => void = () => undefined;
const windowCalls: string[] = [];
const pushed: unknown[] = [];
vi.mock("./indicatorWindow", () => ({
  spawnRecordingIndicator: () => {
    windowCalls.push("spawn");
    return new Promise<void>((resolve) => {
      finishSpawn = resolve;
    });
  },
  closeRecordingIndicator: async () => {
    windowCalls.push("close");
  },
  pushRecordingIndicatorState: async (state: unknown) => {
    pushed.push(state);
  },
  focusMainWindow: async () => undefined,
}));

import { windowEvents } from "../shell/catalogue";
import { RecordingIndicatorSync } from "./RecordingIndicatorSync";

const stopFromPill = () => handlers.get(windowEvents.indicatorStop.name)!();

const value = (phase: RecordingValue["phase"]) =>
  ({
    phase,
    elapsed: 0,
    selectedEvent: null,
    handleStopAndUpload: vi.fn(async () => undefined),
  }) as unknown as RecordingValue;

afterEach(() => {
  windowCalls.length = 0;
});

describe("recording indicator sync", () => {
  it.each([
    [
      "the recording stops",
      (view: ReturnType<typeof render>) => {
        current = value("idle");
        view.rerender(<RecordingIndicatorSync />);
      },
    ],
    ["the layout unmounts", (view: ReturnType<typeof render>) => view.unmount()],
  ])("closes a window whose creation finished after %s", async (_name, end) => {
    current = value("recording");
    const view = render(<RecordingIndicatorSync />);
    end(view);
    windowCalls.length = 0;
    await act(async () => finishSpawn());
    expect(windowCalls).toEqual(["close"]);
    if (current.phase === "idle") view.unmount();
  });

  it("pushes a running auto-stop countdown and its end", async () => {
    pushed.length = 0;
    current = { ...value("paused"), elapsed: 42.6, pendingAutoStop: { reason: "silence", fireAt: 1_700_000_010_000 } };
    const view = render(<RecordingIndicatorSync />);
    current = { ...current, pendingAutoStop: null };
    view.rerender(<RecordingIndicatorSync />);
    expect(pushed).toEqual([
      { phase: "paused", elapsed: 42, meetingTitle: null, autoStop: { reason: "silence", fireAt: 1_700_000_010_000 } },
      { phase: "paused", elapsed: 42, meetingTitle: null, autoStop: null },
    ]);
    view.unmount();
  });

  it("a stop from the pill acts only while a recording runs", async () => {
    current = value("recording");
    const view = render(<RecordingIndicatorSync />);
    await act(async () => undefined);
    stopFromPill();
    expect(current.handleStopAndUpload).toHaveBeenCalledTimes(1);
    current = value("idle");
    view.rerender(<RecordingIndicatorSync />);
    stopFromPill();
    expect(current.handleStopAndUpload).not.toHaveBeenCalled();
    view.unmount();
  });
});
