import { beforeEach, describe, expect, it, vi } from "vitest";

const functions = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({ functions }) }));

import { createNoteFromUpload } from "./recordingApi";
import { classifyUploadError } from "./upload/uploadErrors";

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
