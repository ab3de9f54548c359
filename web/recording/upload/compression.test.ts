import { afterEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../shell/catalogue";

import type { Invoke } from "../../shell/native";
import { compressRecordingOpus, desktopAudioFormat } from "./compression";
import { classifyUploadError } from "./uploadErrors";

const native = { invoke: vi.fn() };
const invoke = native.invoke as unknown as Invoke;

describe("compression", () => {
  afterEach(() => vi.restoreAllMocks());

  it("returns the Ogg file's values with its format", async () => {
    native.invoke.mockResolvedValueOnce({
      filePath: "/d/nemba_recording_1.ogg",
      durationSec: 3.2,
      fileSize: 900,
      sampleRate: 48000,
    });
    expect(await compressRecordingOpus(invoke, "/d/nemba_recording_1.wav")).toEqual({
      filePath: "/d/nemba_recording_1.ogg",
      durationSec: 3.2,
      fileSize: 900,
      sampleRate: 48000,
      mime: "audio/ogg",
      extension: "ogg",
      codec: "opus",
    });
    expect(native.invoke).toHaveBeenCalledWith(commands.compressRecordingFileOpus, {
      path: "/d/nemba_recording_1.wav",
    });
  });

  it("logs a failure and throws the native text as an error the classifier reads", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    native.invoke.mockRejectedValueOnce("opus_encode failed: -3");
    const error = await compressRecordingOpus(invoke, "/d/x.wav").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("opus_encode failed: -3");
    expect(log).toHaveBeenCalledWith("[compress] Opus encode failed:", "opus_encode failed: -3");
    expect(classifyUploadError(error)).toBe("Audio compression failed. Please retry.");
  });

  it("knows only Ogg files", () => {
    expect(desktopAudioFormat("/d/a.ogg")).toEqual({ mime: "audio/ogg", extension: "ogg", codec: "opus" });
    expect(() => desktopAudioFormat("/d/a.wav")).toThrow("Unsupported desktop audio format: /d/a.wav");
  });
});
