import { beforeEach, describe, expect, it, vi } from "vitest";

const functions = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("../../shell/backendClient", () => ({ getBackendClient: () => ({ functions }) }));

import { commands } from "../../shell/catalogue";
import type { Invoke } from "../../shell/native";
import { compressStage, createNoteOnce, linkEventStage, localCopyStage } from "./uploadStages";

const invoke = vi.fn();
const native = { invoke: invoke as unknown as Invoke };

describe("createNoteOnce", () => {
  beforeEach(() => functions.invoke.mockReset());

  it("makes the note of an upload once and returns its id, then the one the marks hold", async () => {
    const marks = {
      storagePath: "u1/abc/recording.ogg",
      durationSec: 61.6,
      createdAt: "2026-12-16T06:05:00.000Z",
    };
    functions.invoke.mockResolvedValue({ data: { noteId: "n1" }, error: null });
    expect(await createNoteOnce(marks, 4096)).toBe("n1");
    expect(functions.invoke.mock.calls[0][1].body).toMatchObject({
      storagePath: "u1/abc/recording.ogg",
      fileSizeBytes: 4096,
      recordedAt: "2026-12-16T06:05:00.000Z",
    });
    functions.invoke.mockResolvedValue({ data: { noteId: "n2" }, error: null });
    expect(await createNoteOnce({ ...marks, noteId: "n1" }, 4096)).toBe("n1");
    expect(functions.invoke).toHaveBeenCalledTimes(1);
  });
});

describe("the upload stages", () => {
  beforeEach(() => invoke.mockReset());

  it.each([
    { marks: { filePath: "/d/nemba_recording_1.wav" }, compresses: true },
    { marks: { filePath: "/d/nemba_recording_1.WAV" }, compresses: true },
    { marks: { filePath: "/d/nemba_recording_1.ogg" }, compresses: false },
    { marks: { filePath: "/d/nemba_recording_1.wav", storagePath: "u1/x/recording.ogg" }, compresses: false },
    { marks: { filePath: "/d/nemba_recording_1.wav", noteId: "n1" }, compresses: false },
  ])("compresses $marks.filePath only before any upload or note: $compresses", async ({ marks, compresses }) => {
    invoke.mockResolvedValue({
      filePath: "/d/nemba_recording_1.ogg",
      durationSec: 3,
      fileSize: 900,
      sampleRate: 48000,
    });
    const result = await compressStage(marks, native);
    expect(result).toEqual(compresses ? { filePath: "/d/nemba_recording_1.ogg", fileSize: 900, durationSec: 3 } : null);
    expect(invoke).toHaveBeenCalledTimes(compresses ? 1 : 0);
  });

  it("links the chosen event, else the fallback, and a failing link leaves the note standing", async () => {
    const deps = { linkNoteToEvent: vi.fn(async () => Promise.reject(new Error("calendar down"))) };
    const autoLink = vi.fn(async () => undefined);
    await expect(linkEventStage("n1", "ev-1", deps, autoLink)).resolves.toBeUndefined();
    expect(deps.linkNoteToEvent).toHaveBeenCalledWith("n1", "ev-1");
    expect(autoLink).not.toHaveBeenCalled();
    await linkEventStage("n1", undefined, deps, autoLink);
    expect(autoLink).toHaveBeenCalledWith("n1");
    await expect(
      linkEventStage(
        "n1",
        undefined,
        deps,
        vi.fn(async () => Promise.reject(new Error("x"))),
      ),
    ).resolves.toBeUndefined();
    expect(deps.linkNoteToEvent).toHaveBeenCalledTimes(1);
  });

  it.each([
    { mode: "keeps one", keeps: async () => true, kept: true },
    { mode: "cannot be read", keeps: async () => Promise.reject(new Error("no settings")), kept: true },
    { mode: "keeps none", keeps: async () => false, kept: false },
  ])("the local copy when the storage mode $mode (kept: $kept)", async ({ keeps, kept }) => {
    invoke.mockResolvedValue(null);
    const keptLocalCopy = vi.fn();
    await localCopyStage("/d/nemba_recording_1.ogg", { ...native, keepsLocalCopy: keeps, keptLocalCopy });
    expect(keptLocalCopy.mock.calls).toEqual(kept ? [["/d/nemba_recording_1.ogg"]] : []);
    expect(invoke.mock.calls).toEqual(
      kept ? [] : [[commands.cleanupRecordingFile, { path: "/d/nemba_recording_1.ogg" }]],
    );
  });
});
