import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}) }));

import type { Command } from "../shell/catalogue";
import { type CommandKey, commandKey } from "../testing/commandKey";
import { AUTO_STOP_MS, SILENCE_POLL_MS } from "./autoStop";
import type { UploadCardAccess } from "./cardUpload";
import { type ControllerDeps, createRecordingController, MIC_PERMISSION_MESSAGE } from "./controller";
import { getCaptureSystemAudio } from "./systemAudio";
import { pendingRecordings } from "./upload/pendingRecordings";

type Answer = { value?: unknown; error?: unknown };

function fakeShell(answers: Partial<Record<CommandKey, Answer>> = {}) {
  const calls: Array<{ command: CommandKey; args?: unknown }> = [];
  const invoke = vi.fn(async (ref: Command<unknown, unknown>, args?: unknown): Promise<unknown> => {
    const command = commandKey(ref);
    calls.push({ command, args });
    const answer = answers[command];
    if (answer && "error" in answer) throw answer.error;
    return answer?.value ?? null;
  });
  return { calls, answers, invoke, commands: () => calls.map((c) => c.command) };
}

const STOPPED = {
  filePath: "/rec/nemba_recording_1700000000.wav",
  durationSec: 12.4,
  fileSize: 400000,
  sampleRate: 48000,
};

function setup(answers: Partial<Record<CommandKey, Answer>> = {}, extra: Partial<ControllerDeps> = {}) {
  const shell = fakeShell({ stopRecording: { value: STOPPED }, ...answers });
  const runUpload = vi.fn(async (_id: string, _access: UploadCardAccess) => true);
  const cleanupOrphans = vi.fn(async () => 0);
  const silenceTimeoutMinutes = vi.fn(async () => 10);
  const controller = createRecordingController({
    invoke: shell.invoke as unknown as ControllerDeps["invoke"],
    captureSystemAudio: getCaptureSystemAudio,
    silenceTimeoutMinutes,
    runUpload,
    cleanupOrphans,
    ...extra,
  });
  return { shell, controller, runUpload, cleanupOrphans, silenceTimeoutMinutes, value: () => controller.getValue() };
}

/** Lets pending promise callbacks run (fake timers leave microtasks alone). */
const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: new Date("2026-03-01T10:00:00Z") });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("recording controller: start, pause, resume, stop", () => {
  it("sends discard then start, and stops into a queued upload item", async () => {
    const { shell, value, runUpload } = setup();
    await value().startRecording();
    expect(shell.calls.slice(0, 2)).toEqual([
      { command: "discardRecording", args: undefined },
      { command: "startRecording", args: { captureSystemAudio: true } },
    ]);
    expect(value()).toMatchObject({ phase: "recording", overlayVisible: true, elapsed: 0 });

    await value().pauseRecording();
    expect(value().phase).toBe("paused");
    await value().resumeRecording();
    expect(value().phase).toBe("recording");
    value().addTag();
    await value().handleStopAndUpload();

    expect(shell.commands()).toEqual([
      "discardRecording",
      "startRecording",
      "pauseRecording",
      "resumeRecording",
      "stopRecording",
    ]);
    const [item] = value().uploads;
    expect(value()).toMatchObject({ phase: "idle", overlayVisible: false, localMarkers: [], elapsed: 0 });
    expect(item).toMatchObject({
      status: "uploading",
      progressLabel: "Compressing audio…",
      markersSaved: false,
    });
    expect(item.markers).toHaveLength(1);
    // The card shows the queue entry, which exists before any upload stage runs.
    expect(item.entry).toEqual(pendingRecordings.find(item.entryId));
    expect(item.entry).toMatchObject({
      filePath: STOPPED.filePath,
      fileSize: STOPPED.fileSize,
      status: "pending",
      recordedAt: "2026-03-01T10:00:00.000Z",
    });
    expect(runUpload).toHaveBeenCalledWith(item.entryId, expect.anything());
  });

  it("passes the system-audio preference", async () => {
    localStorage.setItem("nemba_capture_system_audio", "0");
    const { shell, value } = setup();
    await value().startRecording();
    expect(shell.calls[1].args).toEqual({ captureSystemAudio: false });
  });

  it.each([
    ["a native text", "Already recording", "Already recording"],
    ["a non-text failure", new Error("boom"), MIC_PERMISSION_MESSAGE],
  ])("a start refused with %s ends in phase error", async (_name, error, message) => {
    const { value } = setup({ startRecording: { error } });
    await value().startRecording();
    expect(value()).toMatchObject({ phase: "error", errorMessage: message, overlayVisible: true });
    value().resetToIdle();
    expect(value()).toMatchObject({ phase: "idle", errorMessage: "" });
  });

  it.each([
    ["fails", { error: "Not recording" }],
    ["answers an empty file", { value: { ...STOPPED, fileSize: 0 } }],
  ])("a stop that %s keeps the markers and shows the classified message", async (_name, answer) => {
    const { value } = setup({ stopRecording: answer });
    await value().startRecording();
    value().addTag();
    await value().handleStopAndUpload();
    expect(value()).toMatchObject({ phase: "error", errorMessage: "Couldn't upload — please retry.", uploads: [] });
    expect(value().localMarkers).toHaveLength(1);
  });

  it("a second start while the first waits for its answer sends nothing more", async () => {
    const { shell, value } = setup({ startRecording: { value: null } });
    await Promise.all([value().startRecording(), value().startRecording()]);
    expect(shell.commands()).toEqual(["discardRecording", "startRecording"]);
    expect(value()).toMatchObject({ phase: "recording", errorMessage: "" });
  });

  it("a second stop while the first waits for its answer makes no second stop or card", async () => {
    const { shell, value } = setup();
    await value().startRecording();
    await Promise.all([value().handleStopAndUpload(), value().handleStopAndUpload()]);
    expect(shell.commands().filter((c) => c === "stopRecording")).toHaveLength(1);
    expect(value()).toMatchObject({ phase: "idle", errorMessage: "" });
    expect(value().uploads).toHaveLength(1);
  });

  it("pause and resume failures change nothing", async () => {
    const { value } = setup({ pauseRecording: { error: "Not recording" }, resumeRecording: { error: "Not paused" } });
    await value().startRecording();
    await value().pauseRecording();
    expect(value().phase).toBe("recording");
  });

  it("does not count paused time, and markers take the elapsed value", async () => {
    const { value } = setup();
    await value().startRecording();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(value().elapsed).toBe(10);
    await value().pauseRecording();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(value().elapsed).toBe(10);
    await value().resumeRecording();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(value().elapsed).toBe(11);
    value().addTag();
    expect(value().localMarkers[0]).toMatchObject({ timestampSec: 11, type: "tag", label: "Highlight", color: null });
  });

  it("discard sends discardRecording and clears the form", async () => {
    const { shell, value } = setup();
    value().setSelectedEvent({ id: "ev1", title: "Standup" });
    await value().startRecording();
    expect(value().selectedEvent?.id).toBe("ev1");
    value().setNoteText("thoughts");
    await value().discardRecording();
    expect(shell.commands().at(-1)).toBe("discardRecording");
    expect(value()).toMatchObject({ phase: "idle", noteText: "", selectedEvent: null, overlayVisible: false });
  });
});

describe("recording controller: auto-stop", () => {
  it("ignores requests while idle and keeps the first countdown", async () => {
    const { value } = setup();
    value().requestAutoStop("meeting-ended");
    expect(value().pendingAutoStop).toBeNull();
    await value().startRecording();
    value().requestAutoStop("meeting-ended");
    const first = value().pendingAutoStop;
    await vi.advanceTimersByTimeAsync(3_000);
    value().requestAutoStop("silence");
    expect(value().pendingAutoStop).toBe(first);
    expect(first).toEqual({ reason: "meeting-ended", fireAt: Date.now() - 3_000 + AUTO_STOP_MS });
  });

  it("stops a recording paused during the countdown when it fires", async () => {
    const { shell, value } = setup();
    await value().startRecording();
    value().requestAutoStop("meeting-ended");
    await value().pauseRecording();
    await vi.advanceTimersByTimeAsync(AUTO_STOP_MS);
    expect(shell.commands().at(-1)).toBe("stopRecording");
    expect(value()).toMatchObject({ phase: "idle", pendingAutoStop: null });
    expect(value().uploads).toHaveLength(1);
  });

  it("is cancelled by cancelAutoStop and by leaving the running phases", async () => {
    const { shell, value } = setup();
    await value().startRecording();
    value().requestAutoStop("silence");
    value().cancelAutoStop();
    expect(value().pendingAutoStop).toBeNull();
    value().requestAutoStop("silence");
    await value().discardRecording();
    expect(value().pendingAutoStop).toBeNull();
    await vi.advanceTimersByTimeAsync(AUTO_STOP_MS * 2);
    expect(shell.commands()).not.toContain("stopRecording");
  });

  it.each([
    [5, 300, false],
    [5, 301, true],
    [0, 100_000, false],
  ])("with a timeout of %i min, %i s of silence starts a countdown: %s", async (minutes, silence, starts) => {
    const { value } = setup(
      { recordingSilenceSeconds: { value: silence } },
      { silenceTimeoutMinutes: async () => minutes },
    );
    await value().startRecording();
    await vi.advanceTimersByTimeAsync(SILENCE_POLL_MS - 1);
    expect(value().pendingAutoStop).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(value().pendingAutoStop?.reason ?? null).toBe(starts ? "silence" : null);
  });

  it("does not watch silence while paused", async () => {
    const { shell, value } = setup({ recordingSilenceSeconds: { value: 10_000 } });
    await value().startRecording();
    await value().pauseRecording();
    await vi.advanceTimersByTimeAsync(SILENCE_POLL_MS * 3);
    expect(shell.commands()).not.toContain("recordingSilenceSeconds");
    expect(value().pendingAutoStop).toBeNull();
  });
});

describe("recording controller: upload cards", () => {
  async function failedCard() {
    const t = setup();
    t.runUpload.mockImplementation(async (id: string, access: UploadCardAccess) => {
      access.patch(id, { status: "error", errorMessage: "Upload was interrupted. Please retry." });
      return true;
    });
    await t.value().startRecording();
    await t.value().handleStopAndUpload();
    await settle();
    return t;
  }

  it("saving a card for later leaves one pending entry without error", async () => {
    const { value } = await failedCard();
    const [item] = value().uploads;
    pendingRecordings.markFailed(item.entryId, "Upload was interrupted. Please retry.");
    value().saveUploadForLater(item.entryId);
    expect(value().uploads).toEqual([]);
    const entries = pendingRecordings.getAll();
    expect(entries).toHaveLength(1);
    expect(entries[0].status).toBe("pending");
    expect(entries[0].error).toBeUndefined();
  });

  it("discarding a card removes the file and its queue entry", async () => {
    const { shell, value } = await failedCard();
    const [item] = value().uploads;
    await value().discardUpload(item.entryId);
    expect(shell.calls.at(-1)).toEqual({ command: "cleanupRecordingFile", args: { path: STOPPED.filePath } });
    expect(pendingRecordings.getAll()).toEqual([]);
    expect(value().uploads).toEqual([]);
  });

  it("a card shows its entry's marks as they change, and nothing once the entry has gone", async () => {
    const { value } = await failedCard();
    const [item] = value().uploads;
    pendingRecordings.update(item.entryId, { filePath: STOPPED.filePath.replace(".wav", ".ogg"), durationSec: 12 });
    expect(value().uploads[0].entry).toMatchObject({
      filePath: STOPPED.filePath.replace(".wav", ".ogg"),
      durationSec: 12,
    });
    pendingRecordings.remove(item.entryId);
    expect(value().uploads).toEqual([]);
  });

  it("a run that throws leaves a failed card instead of an unhandled rejection", async () => {
    const { value, runUpload } = setup();
    runUpload.mockRejectedValueOnce(new Error("Failed to fetch"));
    await value().startRecording();
    await value().handleStopAndUpload();
    await settle();
    expect(value().uploads[0]).toMatchObject({
      status: "error",
      errorMessage: "Connection issue. Check your internet and retry.",
    });
  });

  it("a retry refused because another run holds the recording shows the card's error again", async () => {
    const { value, runUpload } = await failedCard();
    runUpload.mockResolvedValueOnce(false);
    value().retryUpload(value().uploads[0].entryId);
    expect(value().uploads[0]).toMatchObject({ status: "uploading", progressLabel: "Retrying…" });
    await settle();
    expect(value().uploads[0]).toMatchObject({
      status: "error",
      errorMessage: "Upload was interrupted. Please retry.",
      progressFraction: 0,
    });
  });
});

describe("recording controller: mount", () => {
  it.each([
    { paused: false, phase: "recording", afterTwoSeconds: 97 },
    { paused: true, phase: "paused", afterTwoSeconds: 95 },
  ])("carries on with a recording that runs on (paused $paused)", async ({ paused, phase, afterTwoSeconds }) => {
    const running = { recording: true, paused, elapsedSec: 95.4 };
    const { shell, controller, value, cleanupOrphans } = setup({ recordingStatus: { value: running } });
    await controller.mount();
    await settle();
    expect(shell.commands()).toEqual(["recordingStatus"]);
    expect(cleanupOrphans).toHaveBeenCalledTimes(1);
    expect(value()).toMatchObject({ phase, elapsed: 95, overlayVisible: true });
    vi.advanceTimersByTime(2000);
    expect(value().elapsed).toBe(afterTwoSeconds);

    await value().handleStopAndUpload();
    expect(shell.commands()).toEqual(["recordingStatus", "stopRecording"]);
    expect(value().uploads).toHaveLength(1);
    expect(pendingRecordings.getAll()[0].recordedAt).toBe(new Date(Date.now() - 97_400).toISOString());
  });

  it("a recording another user started and left running is queued for them, not uploaded", async () => {
    localStorage.setItem(
      "nemba_recording_starts",
      JSON.stringify([{ userId: "ann", fromSec: 1699999999, toSec: 1700000000 }]),
    );
    pendingRecordings.setOwner("bob");
    const running = { recording: true, paused: false, elapsedSec: 5 };
    const { controller, value, runUpload } = setup({ recordingStatus: { value: running } });
    await controller.mount();
    await settle();
    await value().handleStopAndUpload();
    await settle();
    expect(runUpload).not.toHaveBeenCalled();
    expect(value().uploads).toEqual([]);
    expect(pendingRecordings.getAll()).toEqual([]);
    pendingRecordings.setOwner("ann");
    expect(pendingRecordings.getAll()).toMatchObject([{ filePath: STOPPED.filePath, userId: "ann" }]);
  });

  it("with nothing recording discards whatever is half-started", async () => {
    for (const status of [{ value: { recording: false, paused: false, elapsedSec: 0 } }, { error: "gone" }]) {
      const { shell, controller, value, cleanupOrphans } = setup({ recordingStatus: status });
      await controller.mount();
      await settle();
      expect(shell.commands()).toEqual(["recordingStatus", "discardRecording"]);
      expect(cleanupOrphans).toHaveBeenCalledTimes(1);
      expect(value()).toMatchObject({ phase: "idle", uploads: [] });
    }
  });

  it("a start right after mount waits for the mount", async () => {
    let release: (v: unknown) => void = () => undefined;
    const { shell, controller, value } = setup();
    shell.invoke.mockImplementationOnce(async (ref: Command<unknown, unknown>) => {
      shell.calls.push({ command: commandKey(ref) });
      return new Promise<unknown>((resolve) => (release = resolve));
    });
    void controller.mount();
    const starting = value().startRecording();
    await settle();
    expect(shell.commands()).toEqual(["recordingStatus"]);
    release({ recording: false, paused: false, elapsedSec: 0 });
    await starting;
    expect(shell.commands().slice(-2)).toEqual(["discardRecording", "startRecording"]);
  });
});
