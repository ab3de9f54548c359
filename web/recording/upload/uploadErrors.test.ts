import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { classifyUploadError, isEmptyRecordingError, rawErrorText } from "./uploadErrors";

const SIGN_IN = "Sign-in expired. Please sign in again, then retry.";
const NOT_FOUND = "Recording file not found on disk. It may have been moved or deleted.";
const INTERRUPTED = "Upload was interrupted. Please retry.";
const SERVICE = "Upload service is having trouble. Please retry shortly.";
const FALLBACK = "Couldn't upload — please retry.";
const DISK_FULL = "The backend's disk is full. Free some space on it, then retry.";

describe("classifyUploadError", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each<[unknown, string]>([
    [new Error("Not authenticated"), SIGN_IN],
    ["TUS chunk failed at offset 0 (401): {}", SIGN_IN],
    ["HTTP 401 Unauthorized", SIGN_IN],
    ["request failed with status 401.", SIGN_IN],
    // 401 inside a longer number (an offset, a size) is no status.
    ["TUS chunk failed at offset 44040192 (503)", SERVICE],
    ["TUS chunk failed at offset 4010 (409): offset mismatch", INTERRUPTED],
    ["TUS create failed (413): 14010 bytes over", "File is too large for upload. Contact support."],
    ["Failed to fetch after 2.401 s", "Connection issue. Check your internet and retry."],
    [{ message: "JWT expired" }, SIGN_IN],
    [
      "File too large (10.50 GB). The upload limit is 10 GB — split the recording or contact support.",
      "File too large (10.50 GB). The upload limit is 10 GB — split the recording or contact support.",
    ],
    ["TUS create failed (413): too big", "File is too large for upload. Contact support."],
    ["the file too large for this bucket", "File is too large for upload. Contact support."],
    [
      "WAV is empty (no audio samples)",
      "This recording is empty (no audio was captured). It can't be uploaded — discard it.",
    ],
    ["Recording file not found on disk.", NOT_FOUND],
    ["Chunk read returned 10 bytes, expected 20. File may have changed on disk.", NOT_FOUND],
    ["No such file or directory (os error 2) opening x.wav", NOT_FOUND],
    ["No such file or directory (os error 2)", FALLBACK],
    ["Recording file not found. It may have been deleted from disk.", NOT_FOUND],
    [
      "Couldn't read chunk at offset 0 (5 bytes). The file may have been moved or deleted.",
      "Couldn't read the recording from disk. Please retry.",
    ],
    [new Error("opus_encode failed: -1"), "Audio compression failed. Please retry."],
    ["TUS create failed (429): slow down", "Too many uploads — please wait a moment and retry."],
    ["TUS chunk failed at offset 6291456 (409): offset mismatch", INTERRUPTED],
    ["TUS session lost after 409 at offset 0; restart upload", INTERRUPTED],
    [new TypeError("Failed to fetch"), "Connection issue. Check your internet and retry."],
    ["TUS create failed (503): unavailable", SERVICE],
    [
      'TUS chunk failed at offset 0 (507): {"statusCode":"507","error":"Insufficient Storage","message":"The disk is full: free some space on it, then try again"}',
      DISK_FULL,
    ],
    ["Upload failed: The disk is full: free some space on it, then try again", DISK_FULL],
    ["Internal Server Error", SERVICE],
    ["request timed out", "Upload timed out. Please retry."],
    ["Recording is empty.", FALLBACK],
    [null, FALLBACK],
  ])("%s → %s", (value, message) => {
    expect(classifyUploadError(value, "recording-upload")).toBe(message);
  });

  it("logs the raw text under the context tag, with the value", () => {
    const value = new Error("boom");
    classifyUploadError(value, "pending-upload");
    classifyUploadError("plain");
    expect(vi.mocked(console.error).mock.calls).toEqual([
      ["[pending-upload] boom", value],
      ["[upload] plain", "plain"],
    ]);
  });
});

describe("rawErrorText and isEmptyRecordingError", () => {
  it("gives every kind of value a text", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect([new Error("e"), "t", { message: "m" }, { status: 5 }, 42, undefined, null].map(rawErrorText)).toEqual([
      "e",
      "t",
      "m",
      '{"status":5}',
      "42",
      "",
      "",
    ]);
    expect(rawErrorText(cyclic)).toBe("[object Object]");
  });

  it("recognises empty recordings, including the classified message itself", () => {
    const classified = "This recording is empty (no audio was captured). It can't be uploaded — discard it.";
    expect(
      [classified, "WAV is empty", "No audio samples", "", null, undefined, "Upload timed out."].map(
        isEmptyRecordingError,
      ),
    ).toEqual([true, true, true, false, false, false, false]);
  });
});
