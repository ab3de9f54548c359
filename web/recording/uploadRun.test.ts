import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}) }));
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

import type { UploadItem } from "./types";
import { createNoteFromUpload } from "./upload/createNoteFromUpload";
import { pendingRecordings } from "./upload/pendingRecordings";
import { uploadResumable } from "./upload/uploadResumable";
import { queueUploadItem, runUploadItem, type UploadRunDeps } from "./uploadRun";

const WAV = "/rec/nemba_recording_1700000000.wav";

function harness(fields: Partial<UploadItem> = {}) {
  let items: UploadItem[] = [
    {
      id: "card",
      filePath: WAV,
      fileSize: 9000,
      durationSec: 3.2,
      sampleRate: 48000,
      recordingStartedAt: Date.parse("2026-03-01T10:00:00Z"),
      status: "uploading",
      progressLabel: "Compressing audio…",
      progressFraction: 0,
      markers: [],
      markersSaved: false,
      ...fields,
    },
  ];
  const deps: UploadRunDeps = {
    item: (id) => items.find((i) => i.id === id),
    patch: (id, f) => (items = items.map((i) => (i.id === id ? { ...i, ...f } : i))),
    remove: (id) => (items = items.filter((i) => i.id !== id)),
    userId: async () => "user-1",
    saveMarkers: vi.fn(async () => undefined),
    keepsLocalCopy: async () => true,
    linkNoteToEvent: vi.fn(async () => undefined),
    autoLinkNote: vi.fn(async () => undefined),
    keptLocalCopy: vi.fn(),
  };
  return { deps, items: () => items };
}

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
});

describe("upload card run", () => {
  it("runs every stage once and leaves nothing queued", async () => {
    const h = harness();
    const pendingId = queueUploadItem(h.items()[0], {});
    h.deps.patch("card", { pendingId });
    expect(await runUploadItem("card", h.deps)).toBe(true);
    expect(uploadResumable).toHaveBeenCalledWith(
      "/rec/nemba_recording_1700000000.ogg",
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
    expect(h.deps.keptLocalCopy).toHaveBeenCalledWith("/rec/nemba_recording_1700000000.ogg");
    expect(h.items()).toEqual([]);
    expect(pendingRecordings.getAll()).toEqual([]);
  });

  it("takes the marks the feed's retry left in the entry and never asks for a second note", async () => {
    const h = harness({ status: "error" });
    const pendingId = queueUploadItem(h.items()[0], {});
    pendingRecordings.update(pendingId, {
      filePath: WAV.replace(".wav", ".ogg"),
      storagePath: "user-1/x/recording.ogg",
      noteId: "note-old",
    });
    h.deps.patch("card", { pendingId });
    await runUploadItem("card", h.deps);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(createNoteFromUpload).not.toHaveBeenCalled();
    expect(h.deps.autoLinkNote).toHaveBeenCalledWith("note-old", expect.any(Date));
    expect(h.items()).toEqual([]);
  });

  it("a card whose entry was finished elsewhere just goes away", async () => {
    const h = harness({ pendingId: "gone" });
    await runUploadItem("card", h.deps);
    expect(h.items()).toEqual([]);
    expect(uploadResumable).not.toHaveBeenCalled();
  });

  it("a failure without an entry spills into the queue with its marks", async () => {
    vi.mocked(createNoteFromUpload).mockRejectedValueOnce(new Error("TUS create failed (503): busy"));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const h = harness();
    await runUploadItem("card", h.deps);
    const [entry] = pendingRecordings.getAll();
    expect(entry).toMatchObject({
      status: "failed",
      error: "Upload service is having trouble. Please retry shortly.",
      filePath: WAV.replace(".wav", ".ogg"),
    });
    expect(entry.storagePath).toMatch(/^user-1\//);
    expect(h.items()[0]).toMatchObject({ status: "error", pendingId: entry.id, progressFraction: 0 });
  });
});
