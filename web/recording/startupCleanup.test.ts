import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}) }));

import type { Command } from "../shell/catalogue";
import { commandKey, type CommandKey } from "../common/testCommands";
import { cleanupOrphanedRecordings, filesToDelete, rememberKeptCopy, type CleanupDeps, type OrphanedRecording } from "./startupCleanup";
import { pendingRecordings } from "./upload";

const file = (filePath: string): OrphanedRecording => ({ filePath, fileSize: 5000, durationSec: 3, sampleRate: 48000, modifiedMs: 0 });

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("start-up clean-up", () => {
  it("keeps files a queue entry refers to (by recording key) and kept device copies", () => {
    const files = [
      file("/rec/nemba_recording_1.ogg"), // queued as its WAV
      file("/tmp/nemba_recording_2.wav"), // leftover
      file("/rec/nemba_recording_3.ogg"), // kept device copy
    ];
    expect(filesToDelete(files, ["/rec/nemba_recording_1.wav"], ["nemba_recording_3"])).toEqual(["/tmp/nemba_recording_2.wav"]);
  });

  it("deletes leftovers and drops entries whose file is gone, keeping entries on other failures", async () => {
    const queued = pendingRecordings.add({ filePath: "/rec/nemba_recording_1.ogg", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    const gone = pendingRecordings.add({ filePath: "/rec/nemba_recording_9.wav", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    const unreadable = pendingRecordings.add({ filePath: "/rec/nemba_recording_8.wav", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    const foreign = pendingRecordings.add({ filePath: "/elsewhere/talk.mp3", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    rememberKeptCopy("/rec/nemba_recording_3.ogg");
    const calls: Array<[CommandKey, unknown]> = [];
    const call = async <T,>(ref: Command<unknown, unknown>, args?: { path?: string }): Promise<T> => {
      const command = commandKey(ref);
      calls.push([command, args]);
      if (command === "listOrphanedRecordings") {
        return ["/rec/nemba_recording_1.ogg", "/tmp/nemba_recording_2.wav", "/rec/nemba_recording_3.ogg"].map(file) as T;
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
    expect(calls.filter(([c]) => c === "cleanupRecordingFile")).toEqual([["cleanupRecordingFile", { path: "/tmp/nemba_recording_2.wav" }]]);
    expect(pendingRecordings.getAll().map((e) => e.id).sort()).toEqual([queued.id, unreadable.id, foreign.id].sort());
    expect(pendingRecordings.find(gone.id)).toBeUndefined();
  });

  it("never drops an entry that holds a storage path or a note id, though its file is gone", async () => {
    const uploaded = pendingRecordings.add({ filePath: "/rec/nemba_recording_4.ogg", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    pendingRecordings.update(uploaded.id, { storagePath: "u/x/recording.ogg" });
    const noted = pendingRecordings.add({ filePath: "/rec/nemba_recording_5.ogg", fileSize: 1, durationSec: 1, sampleRate: 48000 });
    pendingRecordings.update(noted.id, { noteId: "n1" });
    const call = async (ref: Command<unknown, unknown>) => {
      if (commandKey(ref) === "recordingFileSize") throw "No such file or directory (os error 2)";
      return [];
    };
    expect(await cleanupOrphanedRecordings({ call: call as unknown as CleanupDeps["call"] })).toBe(0);
    expect(pendingRecordings.getCount()).toBe(2);
  });
});
