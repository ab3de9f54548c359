import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../shell/testRender";
import type { RecordingValue } from "./types";

let current: RecordingValue;
vi.mock("./RecordingProvider", () => ({ useRecording: () => current }));
const handlers = new Map<string, () => void>();
vi.mock("../shell/native", () => ({
  isDesktopShell: () => true,
  listenAll: (table: Record<string, () => void>) => {
    for (const [event, handler] of Object.entries(table)) handlers.set(event, handler);
    return () => Object.keys(table).forEach((event) => handlers.delete(event));
  },
}));

let finishSpawn: () => void = () => undefined;
const windowCalls: string[] = [];
vi.mock("./indicatorWindow", () => ({
  INDICATOR_EVENTS: { state: "s", togglePause: "t", stop: "x", open: "o" },
  spawnRecordingIndicator: () => {
    windowCalls.push("spawn");
    return new Promise<void>((resolve) => {
      finishSpawn = resolve;
    });
  },
  closeRecordingIndicator: async () => {
    windowCalls.push("close");
  },
  pushRecordingIndicatorState: async () => undefined,
  focusMainWindow: async () => undefined,
}));

import { RecordingIndicatorSync } from "./RecordingIndicatorSync";

const value = (phase: RecordingValue["phase"]) =>
  ({ phase, elapsed: 0, selectedEvent: null, handleStopAndUpload: vi.fn(async () => undefined) }) as unknown as RecordingValue;

afterEach(() => {
  windowCalls.length = 0;
});

describe("recording indicator sync", () => {
  it.each([
    ["the recording stops", (view: ReturnType<typeof render>) => {
      current = value("idle");
      view.rerender(<RecordingIndicatorSync />);
    }],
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

  it("a stop from the pill acts only while a recording runs", async () => {
    current = value("recording");
    const view = render(<RecordingIndicatorSync />);
    await act(async () => undefined);
    handlers.get("x")!();
    expect(current.handleStopAndUpload).toHaveBeenCalledTimes(1);
    current = value("idle");
    view.rerender(<RecordingIndicatorSync />);
    handlers.get("x")!();
    expect(current.handleStopAndUpload).not.toHaveBeenCalled();
    view.unmount();
  });
});
