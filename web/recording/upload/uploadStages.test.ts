import { beforeEach, describe, expect, it, vi } from "vitest";

const functions = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("../../shell/backendClient", () => ({ getBackendClient: () => ({ functions }) }));
const native = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("../../shell/native", () => native);

import { commands } from "../../shell/catalogue";
import { createNoteFromUpload } from "./createNoteFromUpload";
import { pendingRecordings } from "./pendingRecordings";
import { classifyUploadError } from "./uploadErrors";
import { compressStage, createNoteOnce, linkEventStage, localCopyStage } from "./uploadStages";

const request = {
  storagePath: "u1/abc/recording.ogg",
  durationSec: 61.6,
  fileSizeBytes: 4096,
  recordedAt: "2026-12-16T06:00:00.000Z",
};

describe("createNoteFromUpload", () => {
  beforeEach(() => functions.invoke.mockReset());

  it("sends the exact request and returns the note id", async () => {
    functions.invoke.mockResolvedValue({ data: { noteId: "n1" }, error: null });
    expect(await createNoteFromUpload(request)).toBe("n1");
    expect(functions.invoke.mock.calls).toEqual([
      [
        "create-note-from-upload",
        {
          body: {
            storagePath: "u1/abc/recording.ogg",
            source: "mic",
            durationSec: 62,
            fileSizeBytes: 4096,
            mimeType: "audio/ogg",
            recordedAt: "2026-12-16T06:00:00.000Z",
          },
        },
      ],
    ]);
  });

  it("throws the invocation's error unchanged, and a missing note id", async () => {
    const failure = new Error("Edge Function returned a non-2xx status code");
    functions.invoke.mockResolvedValueOnce({ data: null, error: failure });
    await expect(createNoteFromUpload(request)).rejects.toBe(failure);
    functions.invoke.mockResolvedValueOnce({ data: {}, error: null });
    await expect(createNoteFromUpload(request)).rejects.toThrow("No noteId returned from server");
  });

  it("throws the backend's own words, so that a full disk is told as one", async () => {
    const answer = { error: "The disk is full: free some space on it, then try again" };
    const failure = Object.assign(new Error("Edge Function returned a non-2xx status code"), {
      context: new Response(JSON.stringify(answer), { status: 507 }),
    });
    functions.invoke.mockResolvedValueOnce({ data: null, error: failure });
    const thrown = await createNoteFromUpload(request).catch((error: unknown) => error);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(classifyUploadError(thrown)).toBe("The backend's disk is full. Free some space on it, then retry.");
  });
});

describe("createNoteOnce", () => {
  beforeEach(() => {
    localStorage.clear();
    functions.invoke.mockReset();
  });

  it("never asks for a second note for a queued recording", async () => {
    const { id } = pendingRecordings.add({
      filePath: "/d/nemba_recording_9.ogg",
      fileSize: 4096,
      durationSec: 61.6,
      sampleRate: 48000,
    });
    functions.invoke.mockResolvedValue({ data: { noteId: "n1" }, error: null });
    expect(await createNoteOnce(request, id)).toBe("n1");
    expect(pendingRecordings.find(id)?.noteId).toBe("n1");
    functions.invoke.mockResolvedValue({ data: { noteId: "n2" }, error: null });
    expect(await createNoteOnce(request, id)).toBe("n1");
    expect(functions.invoke).toHaveBeenCalledTimes(1);
    expect(await createNoteOnce(request)).toBe("n2");
  });
});

describe("the upload stages", () => {
  beforeEach(() => native.invoke.mockReset());

  it.each([
    { marks: { filePath: "/d/nemba_recording_1.wav" }, compresses: true },
    { marks: { filePath: "/d/nemba_recording_1.WAV" }, compresses: true },
    { marks: { filePath: "/d/nemba_recording_1.ogg" }, compresses: false },
    { marks: { filePath: "/d/nemba_recording_1.wav", storagePath: "u1/x/recording.ogg" }, compresses: false },
    { marks: { filePath: "/d/nemba_recording_1.wav", noteId: "n1" }, compresses: false },
  ])("compresses $marks.filePath only before any upload or note: $compresses", async ({ marks, compresses }) => {
    native.invoke.mockResolvedValue({
      filePath: "/d/nemba_recording_1.ogg",
      durationSec: 3,
      fileSize: 900,
      sampleRate: 48000,
    });
    const result = await compressStage(marks);
    expect(result).toEqual(compresses ? { filePath: "/d/nemba_recording_1.ogg", fileSize: 900, durationSec: 3 } : null);
    expect(native.invoke).toHaveBeenCalledTimes(compresses ? 1 : 0);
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
    native.invoke.mockResolvedValue(null);
    const keptLocalCopy = vi.fn();
    await localCopyStage("/d/nemba_recording_1.ogg", { keepsLocalCopy: keeps, keptLocalCopy });
    expect(keptLocalCopy.mock.calls).toEqual(kept ? [["/d/nemba_recording_1.ogg"]] : []);
    expect(native.invoke.mock.calls).toEqual(
      kept ? [] : [[commands.cleanupRecordingFile, { path: "/d/nemba_recording_1.ogg" }]],
    );
  });
});
