// The two callers of the upload road over one queue entry: the upload
// card's run and the notes feed's retry.
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./recordingApi", () => ({
  createNoteFromUpload: vi.fn(async () => "note-new"),
  signedInUserId: async () => "user-1",
}));
vi.mock("./upload/uploadResumable", async (original) => ({
  ...(await original()),
  uploadResumable: vi.fn(async () => undefined),
}));
vi.mock("./upload/compression", async (original) => ({
  ...(await original()),
  compressRecordingOpus: vi.fn(async (_invoke: unknown, path: string) => ({
    filePath: path.replace(".wav", ".ogg"),
    fileSize: 2048,
    durationSec: 3,
    sampleRate: 48000,
  })),
}));

import { commands } from "../shell/catalogue";
import type { Invoke } from "../shell/native";
import { type CardUploadDeps, runUploadCard } from "./cardUpload";
import { type FeedRetryDeps, retryPendingRecording } from "./feedRetry";
import { createNoteFromUpload } from "./recordingApi";
import { claimRecordingRun, releaseRecordingRun } from "./runLock";
import type { UploadCardState } from "./types";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { PendingRecording } from "./upload/types";
import { uploadResumable } from "./upload/uploadResumable";
import { onUploadedNote } from "./uploadedNotes";

const WAV = "/rec/nemba_recording_1700000000.wav";
const OGG = WAV.replace(".wav", ".ogg");

/** A queued recording; `marks` are what earlier runs left in the entry. */
function queued(marks: Partial<PendingRecording> = {}): string {
  const { id } = pendingRecordings.add({ filePath: WAV, fileSize: 9000, durationSec: 3.2, sampleRate: 48000 });
  pendingRecordings.update(id, { recordedAt: "2026-03-01T10:00:00.000Z", ...marks });
  return id;
}

/** The shell: the file measures 2048 bytes; every other command answers nothing. */
const shell = vi.fn(async (command: unknown) => (command === commands.recordingFileSize ? 2048 : null));
const invoke = shell as unknown as Invoke;

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

/** The WAV became Ogg, went up under the user's folder and made a note with the Ogg's values. */
function expectWholeRoadFromWav() {
  expect(uploadResumable).toHaveBeenCalledWith(
    invoke,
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
}

/** A queued recording with its card. */
function harness(marks: Partial<PendingRecording> = {}, card: Partial<UploadCardState> = {}) {
  const id = queued(marks);
  let cards: UploadCardState[] = [
    {
      entryId: id,
      status: "uploading",
      progressLabel: "Compressing audio…",
      progressFraction: 0,
      markers: [],
      markersSaved: false,
      ...card,
    },
  ];
  const labels: string[] = [];
  const deps: CardUploadDeps = {
    card: (entryId) => cards.find((c) => c.entryId === entryId),
    patch: (entryId, fields) => {
      if (fields.progressLabel) labels.push(fields.progressLabel);
      cards = cards.map((c) => (c.entryId === entryId ? { ...c, ...fields } : c));
    },
    remove: (entryId) => (cards = cards.filter((c) => c.entryId !== entryId)),
    invoke,
    userId: async () => "user-1",
    saveMarkers: vi.fn(async () => undefined),
    keepsLocalCopy: async () => true,
    linkNoteToEvent: vi.fn(async () => undefined),
    autoLinkNote: vi.fn(async () => undefined),
    keptLocalCopy: vi.fn(),
  };
  return { id, deps, cards: () => cards, labels };
}

const marker = {
  id: "m1",
  timestampSec: 2,
  type: "tag" as const,
  label: "Highlight",
  imageBlob: null,
  imagePreviewUrl: null,
  color: null,
};

describe("upload card run", () => {
  it("runs every stage once, shows each step, and leaves nothing queued", async () => {
    vi.mocked(uploadResumable).mockImplementationOnce(async (_invoke, _path, _size, _object, _mime, onProgress) => {
      onProgress?.(0.5);
    });
    const h = harness({}, { markers: [marker] });
    expect(await runUploadCard(h.id, h.deps)).toBe(true);
    expectWholeRoadFromWav();
    expect(h.labels).toEqual([
      "Preparing upload…",
      "Uploading audio…",
      "Uploading audio… 50%",
      "Creating note…",
      "Saving markers…",
    ]);
    expect(h.deps.saveMarkers).toHaveBeenCalledWith("note-new", "user-1", [marker]);
    expect(h.deps.autoLinkNote).toHaveBeenCalledWith("note-new", expect.any(Date));
    expect(h.deps.keptLocalCopy).toHaveBeenCalledWith(OGG);
    expect(h.cards()).toEqual([]);
    expect(pendingRecordings.getAll()).toEqual([]);
  });

  it("resumes after the marks the feed's retry left in the entry and never asks for a second note", async () => {
    const h = harness(
      { filePath: OGG, storagePath: "user-1/x/recording.ogg", noteId: "note-old" },
      { status: "error" },
    );
    await runUploadCard(h.id, h.deps);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(createNoteFromUpload).not.toHaveBeenCalled();
    expect(h.deps.autoLinkNote).toHaveBeenCalledWith("note-old", expect.any(Date));
    expect(h.cards()).toEqual([]);
  });

  it("a card whose entry was finished elsewhere just goes away", async () => {
    const h = harness();
    pendingRecordings.remove(h.id);
    expect(await runUploadCard(h.id, h.deps)).toBe(true);
    expect(h.cards()).toEqual([]);
    expect(uploadResumable).not.toHaveBeenCalled();
  });

  it("waits its turn behind the feed's retry of the same recording", async () => {
    const h = harness();
    expect(claimRecordingRun(WAV)).toBe(true);
    expect(await runUploadCard(h.id, h.deps)).toBe(false);
    releaseRecordingRun(WAV);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(h.cards()).toHaveLength(1);
  });

  it("a failure stays in the entry with its marks and shows on the card", async () => {
    vi.mocked(createNoteFromUpload).mockRejectedValueOnce(new Error("TUS create failed (503): busy"));
    const h = harness();
    expect(await runUploadCard(h.id, h.deps)).toBe(true);
    const entry = pendingRecordings.find(h.id);
    expect(entry).toMatchObject({
      status: "failed",
      error: "Upload service is having trouble. Please retry shortly.",
      filePath: OGG,
      fileSize: 2048,
    });
    expect(entry?.storagePath).toMatch(/^user-1\//);
    expect(h.cards()[0]).toMatchObject({
      status: "error",
      errorMessage: "Upload service is having trouble. Please retry shortly.",
      progressFraction: 0,
    });
  });
  it("a retry that makes the note has the note lists read again; a failed run does not", async () => {
    const heard = vi.fn();
    const stop = onUploadedNote(heard);
    vi.mocked(createNoteFromUpload).mockRejectedValueOnce(new Error("TUS create failed (503): busy"));
    const h = harness();
    await runUploadCard(h.id, h.deps);
    expect(heard).not.toHaveBeenCalled();
    await runUploadCard(h.id, h.deps);
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
  });
});

const deps = (): FeedRetryDeps => ({
  invoke,
  userId: async () => "user-1",
  keepsLocalCopy: async () => true,
  linkNoteToEvent: vi.fn(async () => undefined),
  keptLocalCopy: vi.fn(),
});
const sizeReads = () => shell.mock.calls.filter(([command]) => command === commands.recordingFileSize).length;

describe("the feed's retry of a queued recording", () => {
  it("runs the whole road from the WAV once, then leaves the queue", async () => {
    const id = queued({ linkedEventId: "ev-1" });
    const d = deps();
    expect(await retryPendingRecording(id, undefined, d)).toBe("finished");
    expectWholeRoadFromWav();
    expect(d.linkNoteToEvent).toHaveBeenCalledWith("note-new", "ev-1");
    expect(d.keptLocalCopy).toHaveBeenCalledWith(OGG);
    expect(pendingRecordings.getAll()).toEqual([]);
  });

  it("an uploaded entry skips the size stage, uses its recorded size and needs no local file", async () => {
    const id = queued({ filePath: OGG, fileSize: 7777, storagePath: "user-1/x/recording.ogg" });
    shell.mockRejectedValue("No such file or directory (os error 2)");
    expect(await retryPendingRecording(id, undefined, deps())).toBe("finished");
    expect(sizeReads()).toBe(0);
    expect(uploadResumable).not.toHaveBeenCalled();
    expect(vi.mocked(createNoteFromUpload).mock.calls[0][0]).toMatchObject({
      storagePath: "user-1/x/recording.ogg",
      fileSizeBytes: 7777,
    });
    shell.mockReset();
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

// A failed link to the calendar event leaves the note standing and fails no
// run, so the markers' save is the stage that can fail once the note exists.
describe("a retry after a run that failed once its note existed", () => {
  it.each(["card", "feed"] as const)("from the %s asks for no second note", async (road) => {
    const h = harness({ linkedEventId: "ev-1" }, { markers: [marker] });
    vi.mocked(h.deps.saveMarkers).mockRejectedValueOnce(new Error("markers not saved"));
    await runUploadCard(h.id, h.deps);
    if (road === "card") await runUploadCard(h.id, h.deps);
    else await retryPendingRecording(h.id, undefined, h.deps);
    expect(createNoteFromUpload).toHaveBeenCalledTimes(1);
    const noteIds = [h.deps.saveMarkers, h.deps.linkNoteToEvent].flatMap((f) =>
      vi.mocked(f).mock.calls.map((c) => c[0]),
    );
    expect(new Set(noteIds)).toEqual(new Set(["note-new"]));
    expect(pendingRecordings.getAll()).toEqual([]);
  });
});
