import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}), signedInUserId: async () => "user-1" }));
vi.mock("../shell/native", async () => {
  const { commands } = await import("../shell/catalogue");
  return { invoke: vi.fn(async (command: unknown) => (command === commands.recordingFileSize ? 2048 : null)) };
});
vi.mock("./upload/createNoteFromUpload", () => ({ createNoteFromUpload: vi.fn(async () => "note-new") }));
vi.mock("./upload/uploadResumable", async (original) => ({
  ...(await original()),
  uploadResumable: vi.fn(async () => undefined),
}));
vi.mock("./upload/compression", async (original) => ({
  ...(await original()),
  compressRecordingOpus: vi.fn(async (path: string) => ({
    filePath: path.replace(".wav", ".ogg"),
    fileSize: 2048,
    durationSec: 3,
    sampleRate: 48000,
  })),
}));

import { commands } from "../shell/catalogue";
import { invoke } from "../shell/native";
import { type PendingRetryDeps, retryPendingRecording } from "./pendingRetry";
import { claimRecordingRun, releaseRecordingRun } from "./runLock";
import { createNoteFromUpload } from "./upload/createNoteFromUpload";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { PendingRecording } from "./upload/types";
import { uploadResumable } from "./upload/uploadResumable";

const WAV = "/rec/nemba_recording_1700000000.wav";
const OGG = WAV.replace(".wav", ".ogg");

function queued(fields: Partial<PendingRecording> = {}): string {
  const { id } = pendingRecordings.add({ filePath: WAV, fileSize: 9000, durationSec: 3.2, sampleRate: 48000 });
  pendingRecordings.update(id, { recordedAt: "2026-03-01T10:00:00.000Z", ...fields });
  return id;
}

const deps = (): PendingRetryDeps => ({
  userId: async () => "user-1",
  keepsLocalCopy: async () => true,
  linkNoteToEvent: vi.fn(async () => undefined),
  keptLocalCopy: vi.fn(),
});
const sizeReads = () =>
  vi.mocked(invoke).mock.calls.filter(([command]) => command === commands.recordingFileSize).length;

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("the feed's retry of a queued recording", () => {
  it("runs the whole road from the WAV once, then leaves the queue", async () => {
    const id = queued({ linkedEventId: "ev-1" });
    const d = deps();
    expect(await retryPendingRecording(id, undefined, d)).toBe("finished");
    expect(uploadResumable).toHaveBeenCalledWith(
      OGG,
      2048,
      expect.stringMatching(/^user-1\/.+\/recording\.ogg$/),
      "audio/ogg",
      expect.any(Function),
    );
    expect(vi.mocked(createNoteFromUpload).mock.calls[0][0]).toEqual({
      storagePath: expect.any(String),
      durationSec: 3,
      fileSizeBytes: 2048,
      recordedAt: "2026-03-01T10:00:00.000Z",
    });
    expect(d.linkNoteToEvent).toHaveBeenCalledWith("note-new", "ev-1");
    expect(d.keptLocalCopy).toHaveBeenCalledWith(OGG);
    expect(pendingRecordings.getAll()).toEqual([]);
  });

  it("an uploaded entry skips the size stage, uses its recorded size and needs no local file", async () => {
    const id = queued({ filePath: OGG, fileSize: 7777, storagePath: "user-1/x/recording.ogg" });
    vi.mocked(invoke).mockRejectedValue("No such file or directory (os error 2)");
    expect(await retryPendingRecording(id, undefined, deps())).toBe("finished");
    expect(sizeReads()).toBe(0);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(vi.mocked(createNoteFromUpload).mock.calls[0][0]).toMatchObject({
      storagePath: "user-1/x/recording.ogg",
      fileSizeBytes: 7777,
    });
    vi.mocked(invoke).mockReset();
  });

  it("an entry that holds its note makes no second one", async () => {
    const id = queued({ filePath: OGG, storagePath: "user-1/x/recording.ogg", noteId: "note-old" });
    expect(await retryPendingRecording(id, undefined, deps())).toBe("finished");
    expect(createNoteFromUpload).not.toHaveBeenCalled();
  });

  it("waits its turn behind the upload card's run of the same recording", async () => {
    const id = queued();
    expect(claimRecordingRun(OGG)).toBe(true);
    expect(await retryPendingRecording(id, undefined, deps())).toBe("busy");
    releaseRecordingRun(OGG);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(pendingRecordings.find(id)?.status).toBe("pending");
  });

  it("a failure keeps the entry with its marks, the classified message and the raw text", async () => {
    const id = queued();
    vi.mocked(createNoteFromUpload).mockRejectedValueOnce(new Error("Edge Function answered (503)"));
    expect(await retryPendingRecording(id, undefined, deps())).toBe("failed");
    expect(pendingRecordings.find(id)).toMatchObject({
      status: "failed",
      filePath: OGG,
      fileSize: 2048,
      storagePath: expect.stringMatching(/^user-1\//),
      error: "Upload service is having trouble. Please retry shortly.",
      rawError: "Edge Function answered (503)",
    });
    expect(
      vi
        .mocked(console.error)
        .mock.calls.some(([line]) =>
          String(line).startsWith(
            `[pending-upload] retry failed for ${OGG} (size=2048, hasStoragePath=true, hasNoteId=false)`,
          ),
        ),
    ).toBe(true);
    expect(claimRecordingRun(OGG)).toBe(true);
    releaseRecordingRun(OGG);
  });
});
