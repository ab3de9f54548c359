import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { PENDING_RECORDINGS_KEY, pendingRecordings } from "./pendingRecordings";
import { isRecordingEntryPath, recordingKey } from "./recordingKey";
import type { PendingRecording } from "./types";

const WAV = "/home/u/.local/share/nemba/nemba_recording_1765870000.wav";
const OGG = "/home/u/.local/share/nemba/nemba_recording_1765870000.ogg";

const fields = (filePath: string) => ({ filePath, fileSize: 1000, durationSec: 3.5, sampleRate: 48000 });

function stored(): PendingRecording[] {
  return JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY) ?? "null");
}

function entry(id: string, filePath: string, extra: Partial<PendingRecording> = {}): PendingRecording {
  return { id, ...fields(filePath), createdAt: "2026-12-16T06:00:00.000Z", status: "failed", ...extra };
}

describe("recording keys", () => {
  it.each<[string, string]>([
    [WAV, "nemba_recording_1765870000"],
    [OGG, "nemba_recording_1765870000"],
    ["C:\\Users\\u\\nemba_recording_5.ogg", "nemba_recording_5"],
    ["/tmp/nemba_recording_5", "nemba_recording_5"],
    ["/tmp/.nemba_recording_5", "/tmp/.nemba_recording_5"],
    ["/music/interview.ogg", "/music/interview.ogg"],
  ])("%s → %s", (path, key) => {
    expect(recordingKey(path)).toBe(key);
  });

  it("tells recording entries by key and extension in any case", () => {
    expect(
      [OGG, "/x/nemba_recording_1.WAV", "/x/nemba_recording_1.m4a", "/x/other.ogg"].map(isRecordingEntryPath),
    ).toEqual([true, true, false, false]);
  });
});

describe("pendingRecordings", () => {
  beforeEach(() => localStorage.clear());

  it("adds newest first with id, time and status; the Ogg file of a queued WAV gets the same entry back", () => {
    const first = pendingRecordings.add(fields(WAV));
    expect(first).toMatchObject({ ...fields(WAV), status: "pending" });
    expect(first.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(Number.isNaN(Date.parse(first.createdAt))).toBe(false);
    const again = pendingRecordings.add({ ...fields(OGG), fileSize: 5 });
    expect(again).toEqual(first);
    const other = pendingRecordings.add(fields("/x/nemba_recording_2.wav"));
    expect(pendingRecordings.getAll().map((e) => e.id)).toEqual([other.id, first.id]);
    expect(pendingRecordings.getCount()).toBe(2);
  });

  it("records each finished stage, keeps the id, and clears the raw text on a failure without one", () => {
    const { id } = pendingRecordings.add(fields(WAV));
    pendingRecordings.update(id, { ...fields(OGG), fileSize: 400 });
    pendingRecordings.update(id, { storagePath: "u/1/recording.ogg" });
    pendingRecordings.markFailed(id, "Upload was interrupted. Please retry.", "TUS chunk failed (409)");
    pendingRecordings.update(id, { noteId: "n1", id: "stolen" } as Partial<PendingRecording>);
    pendingRecordings.markFailed(id, "Couldn't upload — please retry.");
    expect(pendingRecordings.find(id)).toEqual({
      id,
      filePath: OGG,
      fileSize: 400,
      durationSec: 3.5,
      sampleRate: 48000,
      createdAt: expect.any(String),
      status: "failed",
      storagePath: "u/1/recording.ogg",
      noteId: "n1",
      error: "Couldn't upload — please retry.",
    });
    pendingRecordings.update("nope", { noteId: "x" });
    pendingRecordings.markFailed("nope", "x");
    expect(pendingRecordings.getCount()).toBe(1);
  });

  it("removes by id and by test", () => {
    const a = pendingRecordings.add(fields("/x/nemba_recording_1.ogg"));
    pendingRecordings.add(fields("/x/nemba_recording_2.ogg"));
    pendingRecordings.add(fields("/x/nemba_recording_3.wav"));
    expect(pendingRecordings.removeWhere((e) => e.filePath.endsWith(".wav"))).toBe(1);
    expect(pendingRecordings.removeWhere(() => false)).toBe(0);
    pendingRecordings.remove(a.id);
    expect(pendingRecordings.getAll().map((e) => e.filePath)).toEqual(["/x/nemba_recording_2.ogg"]);
  });

  it("tells its listeners of every change until they unsubscribe, and not of a repair on reading", () => {
    const heard: number[] = [];
    const unsubscribe = pendingRecordings.subscribe(() => heard.push(pendingRecordings.getCount()));
    const a = pendingRecordings.add(fields(WAV));
    pendingRecordings.add(fields(OGG));
    pendingRecordings.update(a.id, { storagePath: "u/1/recording.ogg" });
    localStorage.setItem(PENDING_RECORDINGS_KEY, JSON.stringify([entry("w", WAV), entry("o", OGG)]));
    pendingRecordings.getAll();
    pendingRecordings.remove("o");
    unsubscribe();
    pendingRecordings.add(fields(OGG));
    expect(heard).toEqual([1, 1, 0]);
  });

  it("reads a WAV and an Ogg entry of one recording back as the one further along, and writes the repair", () => {
    localStorage.setItem(
      PENDING_RECORDINGS_KEY,
      JSON.stringify([
        entry("w", WAV, { createdAt: "2026-12-16T05:00:00.000Z" }),
        entry("x", "/x/nemba_recording_9.ogg"),
        entry("o", OGG, { storagePath: "u/1/recording.ogg" }),
      ]),
    );
    expect(pendingRecordings.getAll().map((e) => e.id)).toEqual(["x", "o"]);
    expect(stored().map((e) => e.id)).toEqual(["x", "o"]);
  });

  it.each<[string, PendingRecording[], string]>([
    [
      "a note id wins over a storage path",
      [entry("a", OGG, { storagePath: "s" }), entry("b", WAV, { noteId: "n" })],
      "b",
    ],
    ["an Ogg path wins over a WAV path", [entry("a", WAV), entry("b", OGG)], "b"],
    [
      "the earlier entry wins among equals",
      [entry("a", WAV, { createdAt: "2026-12-16T07:00:00Z" }), entry("b", WAV, { createdAt: "2026-12-16T06:00:00Z" })],
      "b",
    ],
    ["the first listed wins a tie", [entry("a", WAV), entry("b", WAV)], "a"],
  ])("one entry per recording: %s", (_name, list, survivor) => {
    localStorage.setItem(PENDING_RECORDINGS_KEY, JSON.stringify(list));
    expect(pendingRecordings.getAll().map((e) => e.id)).toEqual([survivor]);
  });

  it("repairs repeated ids and drops entries without a path; unreadable storage is an empty queue", () => {
    localStorage.setItem(
      PENDING_RECORDINGS_KEY,
      JSON.stringify([
        entry("a", "/x/nemba_recording_1.ogg"),
        entry("a", "/x/nemba_recording_2.ogg"),
        { id: "c" },
        "junk",
      ]),
    );
    const ids = pendingRecordings.getAll().map((e) => e.id);
    expect(ids).toHaveLength(2);
    expect(ids[0]).toBe("a");
    expect(ids[1]).not.toBe("a");
    expect(stored().map((e) => e.id)).toEqual(ids);
    for (const text of ["{not json", '{"a":1}', "null"]) {
      localStorage.setItem(PENDING_RECORDINGS_KEY, text);
      expect(pendingRecordings.getAll()).toEqual([]);
    }
  });
});

describe("pendingRecordings of several users", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => pendingRecordings.setOwner(null));

  it("shows, changes and removes only the signed-in user's entries; the others wait for their owner", () => {
    pendingRecordings.setOwner("ann");
    const anns = pendingRecordings.add(fields(WAV));
    pendingRecordings.setOwner("bob");
    expect(pendingRecordings.getAll()).toEqual([]);
    expect(pendingRecordings.find(anns.id)).toBeUndefined();
    pendingRecordings.update(anns.id, { noteId: "stolen" });
    pendingRecordings.markFailed(anns.id, "x");
    pendingRecordings.remove(anns.id);
    expect(pendingRecordings.removeWhere(() => true)).toBe(0);
    const bobs = pendingRecordings.add(fields("/x/nemba_recording_2.wav"));
    expect(pendingRecordings.getAll().map((e) => e.id)).toEqual([bobs.id]);
    expect(pendingRecordings.queuedPaths()).toEqual(["/x/nemba_recording_2.wav", WAV]);
    pendingRecordings.setOwner(null);
    expect(pendingRecordings.getAll()).toEqual([]);
    pendingRecordings.setOwner("ann");
    expect(pendingRecordings.getAll()).toEqual([{ ...anns, userId: "ann" }]);
  });

  it("gives entries whose user cannot be known to the first user who signs in", () => {
    localStorage.setItem(PENDING_RECORDINGS_KEY, JSON.stringify([entry("old", WAV)]));
    pendingRecordings.setOwner("ann");
    expect(pendingRecordings.getAll().map((e) => e.id)).toEqual(["old"]);
    pendingRecordings.setOwner("bob");
    expect(pendingRecordings.getAll()).toEqual([]);
    expect(stored()).toEqual([{ ...entry("old", WAV), userId: "ann" }]);
  });
});
