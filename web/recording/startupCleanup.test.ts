import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}) }));

import type { Command, OrphanedRecording } from "../shell/catalogue";
import { type CommandKey, commandKey } from "../testing/commandKey";
import { rememberRecordingStart } from "./recordingStarts";
import {
  type CleanupDeps,
  cleanupOrphanedRecordings,
  leftoverStartedAt,
  rememberKeptCopy,
  sortLeftovers,
} from "./startupCleanup";
import { pendingRecordings } from "./upload/pendingRecordings";

const file = (filePath: string, durationSec = 3): OrphanedRecording => ({
  filePath,
  fileSize: 5000,
  durationSec,
  sampleRate: 48000,
  modifiedMs: 0,
});

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("start-up clean-up", () => {
  it("recovers leftovers that hold audio, removes those that hold nothing, leaves queued files and kept copies", () => {
    const files = [
      file("/rec/nemba_recording_1.ogg"), // queued as its WAV
      file("/tmp/nemba_recording_2.wav"), // left by a crash
      file("/rec/nemba_recording_3.ogg"), // kept device copy
      file("/rec/nemba_recording_4.wav", 0), // a header and nothing else
    ];
    expect(sortLeftovers(files, ["/rec/nemba_recording_1.wav"], ["nemba_recording_3"])).toEqual({
      recover: [files[1]],
      remove: ["/rec/nemba_recording_4.wav"],
    });
  });

  it("dates a recovered recording from its name, else from its file", () => {
    expect(leftoverStartedAt(file("/rec/nemba_recording_1767000000.wav"))).toBe("2025-12-29T09:20:00.000Z");
    expect(leftoverStartedAt({ ...file("/elsewhere/talk.wav", 2.5), modifiedMs: Date.UTC(2026, 0, 1, 0, 0, 10) })).toBe(
      "2026-01-01T00:00:07.500Z",
    );
    expect(leftoverStartedAt(file("/elsewhere/talk.wav"))).toBeUndefined();
  });

  it("queues and deletes leftovers and drops entries whose file is gone, keeping entries on other failures", async () => {
    const queued = pendingRecordings.add({
      filePath: "/rec/nemba_recording_1.ogg",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    const gone = pendingRecordings.add({
      filePath: "/rec/nemba_recording_9.wav",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    const unreadable = pendingRecordings.add({
      filePath: "/rec/nemba_recording_8.wav",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    const foreign = pendingRecordings.add({
      filePath: "/elsewhere/talk.mp3",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    rememberKeptCopy("/rec/nemba_recording_3.ogg");
    const calls: Array<[CommandKey, unknown]> = [];
    const call = async <T>(ref: Command<unknown, unknown>, args?: { path?: string }): Promise<T> => {
      const command = commandKey(ref);
      calls.push([command, args]);
      if (command === "listOrphanedRecordings") {
        const empty = file("/rec/nemba_recording_4.wav", 0);
        return [
          ...["/rec/nemba_recording_1.ogg", "/tmp/nemba_recording_2.wav", "/rec/nemba_recording_3.ogg"].map((p) =>
            file(p),
          ),
          empty,
        ] as T;
      }
      if (command === "recordingFileSize") {
        const path = args?.path as string;
        if (path.includes("_9")) throw `failed to stat ${path}: No such file or directory (os error 2)`;
        if (path.includes("_8")) throw `failed to stat ${path}: Permission denied (os error 13)`;
        return 10 as T;
      }
      return null as T;
    };
    expect(await cleanupOrphanedRecordings({ call: call as unknown as CleanupDeps["call"] })).toBe(2);
    expect(calls.filter(([c]) => c === "cleanupRecordingFile")).toEqual([
      ["cleanupRecordingFile", { path: "/rec/nemba_recording_4.wav" }],
    ]);
    const recovered = pendingRecordings.getAll().find((e) => e.filePath === "/tmp/nemba_recording_2.wav");
    expect(recovered).toMatchObject({
      status: "pending",
      fileSize: 5000,
      durationSec: 3,
      sampleRate: 48000,
      recordedAt: "1970-01-01T00:00:02.000Z",
    });
    expect(
      pendingRecordings
        .getAll()
        .map((e) => e.id)
        .sort(),
    ).toEqual([queued.id, unreadable.id, foreign.id, recovered!.id].sort());
    expect(pendingRecordings.find(gone.id)).toBeUndefined();
  });

  it("never drops an entry that holds a storage path or a note id, though its file is gone", async () => {
    const uploaded = pendingRecordings.add({
      filePath: "/rec/nemba_recording_4.ogg",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    pendingRecordings.update(uploaded.id, { storagePath: "u/x/recording.ogg" });
    const noted = pendingRecordings.add({
      filePath: "/rec/nemba_recording_5.ogg",
      fileSize: 1,
      durationSec: 1,
      sampleRate: 48000,
    });
    pendingRecordings.update(noted.id, { noteId: "n1" });
    const call = async (ref: Command<unknown, unknown>) => {
      if (commandKey(ref) === "recordingFileSize") throw "No such file or directory (os error 2)";
      return [];
    };
    expect(await cleanupOrphanedRecordings({ call: call as unknown as CleanupDeps["call"] })).toBe(0);
    expect(pendingRecordings.getCount()).toBe(2);
  });

  it("queues a crash's leftover as the user's who started it, and as the signed-in user's when nobody is known", async () => {
    const started = 1767000000;
    pendingRecordings.setOwner("ann");
    rememberRecordingStart(started * 1000 - 300, started * 1000 + 400);
    pendingRecordings.setOwner("bob");
    const leftovers = [`/rec/nemba_recording_${started}.wav`, "/rec/nemba_recording_1767009999.wav"].map((p) =>
      file(p),
    );
    const call = async (ref: Command<unknown, unknown>) =>
      commandKey(ref) === "listOrphanedRecordings" ? leftovers : 10;
    const cleanup = () => cleanupOrphanedRecordings({ call: call as unknown as CleanupDeps["call"] });
    await cleanup();
    await cleanup();
    expect(pendingRecordings.getAll().map((e) => e.filePath)).toEqual([leftovers[1].filePath]);
    pendingRecordings.setOwner("ann");
    expect(pendingRecordings.getAll().map((e) => e.filePath)).toEqual([leftovers[0].filePath]);
    pendingRecordings.setOwner(null);
  });
});
