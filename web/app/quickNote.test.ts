import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQuickNoteHandler, type QuickNoteRecorder } from "./quickNote";

type Event = { id: string };

function world(phase: string, events: Record<string, Event> = {}, startMs = 100) {
  const log: string[] = [];
  const recorder: QuickNoteRecorder<Event> = {
    phase,
    startRecording: () =>
      new Promise<void>((resolve) =>
        setTimeout(() => {
          log.push("start");
          recorder.phase = "recording";
          resolve();
        }, startMs),
      ),
    openOverlay: () => log.push("overlay"),
    openOverlayWithEvent: (e) => log.push(`overlay:${e.id}`),
    setSelectedEvent: (e) => log.push(`select:${e.id}`),
  };
  const handler = createQuickNoteHandler<Event>({
    recorder: () => recorder,
    getEventById: async (id) => {
      if (id === "broken") throw new Error("offline");
      return events[id] ?? null;
    },
  });
  return { log, handler, recorder };
}

describe("quick-note handler", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("two events 200 ms apart while idle start one recording; one 600 ms after the start opens the overlay", async () => {
    const { log, handler } = world("idle");
    void handler(null);
    await vi.advanceTimersByTimeAsync(200);
    void handler(null);
    await vi.advanceTimersByTimeAsync(100 + 600);
    void handler(null);
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual(["start", "overlay"]);
  });

  it.each<[string, string, unknown, string[]]>([
    ["idle, unknown event: starts without a selection", "idle", { eventId: "nope" }, ["start"]],
    ["idle, known event: selects it, then starts", "idle", { eventId: "e1" }, ["select:e1", "start"]],
    ["idle, failed lookup: logs and starts", "idle", { eventId: "broken" }, ["start"]],
    ["paused, known event: overlay with the event, nothing starts", "paused", { eventId: "e1" }, ["overlay:e1"]],
    ["recording, unknown event: the overlay", "recording", { eventId: "nope" }, ["overlay"]],
    ["recording, no payload: the overlay", "recording", null, ["overlay"]],
  ])("%s", async (_name, phase, payload, expected) => {
    const { log, handler } = world(phase, { e1: { id: "e1" } });
    void handler(payload);
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual(expected);
  });

  it("a failed start settles the handler and frees it 500 ms later", async () => {
    const { log, handler, recorder } = world("idle");
    recorder.startRecording = () => Promise.reject(new Error("no microphone"));
    await expect(handler(null)).resolves.toBeUndefined();
    recorder.startRecording = async () => void log.push("start");
    await vi.advanceTimersByTimeAsync(400);
    await handler(null);
    expect(log).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    await handler(null);
    expect(log).toEqual(["start"]);
  });

  it("logs a failed lookup with its text", async () => {
    const { handler } = world("idle");
    void handler({ eventId: "broken" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(console.error).toHaveBeenCalledWith("[TrayEventListener] getEventById failed:", expect.any(Error));
  });
});
