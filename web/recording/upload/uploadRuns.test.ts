import { beforeEach, describe, expect, it, vi } from "vitest";

const functions = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("../../shell/backendClient", () => ({ getBackendClient: () => ({ functions }) }));

import { createNoteFromUpload } from "./createNoteFromUpload";
import { pendingRecordings } from "./pendingRecordings";
import { createNoteOnce } from "./uploadRuns";

const request = { storagePath: "u1/abc/recording.ogg", durationSec: 61.6, fileSizeBytes: 4096, recordedAt: "2026-12-16T06:00:00.000Z" };

describe("createNoteFromUpload", () => {
  beforeEach(() => functions.invoke.mockReset());

  it("sends the exact request and answers the note id", async () => {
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
});

describe("createNoteOnce", () => {
  beforeEach(() => {
    localStorage.clear();
    functions.invoke.mockReset();
  });

  it("never asks for a second note for a queued recording", async () => {
    const { id } = pendingRecordings.add({ filePath: "/d/nemba_recording_9.ogg", fileSize: 4096, durationSec: 61.6, sampleRate: 48000 });
    functions.invoke.mockResolvedValue({ data: { noteId: "n1" }, error: null });
    expect(await createNoteOnce(request, id)).toBe("n1");
    expect(pendingRecordings.find(id)?.noteId).toBe("n1");
    functions.invoke.mockResolvedValue({ data: { noteId: "n2" }, error: null });
    expect(await createNoteOnce(request, id)).toBe("n1");
    expect(functions.invoke).toHaveBeenCalledTimes(1);
    expect(await createNoteOnce(request)).toBe("n2");
  });
});
