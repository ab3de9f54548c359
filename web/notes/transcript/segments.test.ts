import { describe, expect, it } from "vitest";
import { deviceAudioPath, jumpTarget } from "./segments";

describe("deviceAudioPath", () => {
  it.each([
    ["user/x/recording.ogg", "user/x/recording.asr"],
    ["user/x/REC.ASR", "user/x/REC.ASR"],
    ["user/x.dir/rec", "user/x.dir/rec.asr"],
    ["rec", "rec.asr"],
  ])("%j reads %j", (path, device) => {
    expect(deviceAudioPath(path)).toBe(device);
  });
});

describe("jumpTarget", () => {
  it.each([
    // three recordings of 60, (no duration) and 30 s: offsets 0, 60, 60
    [70, { index: 2, local: 10 }],
    [59, { index: 0, local: 59 }],
    [60, { index: 2, local: 0 }],
    [500, { index: 2, local: 440 }],
    [-3, { index: 0, local: 0 }],
  ])("%d s", (t, target) => {
    expect(jumpTarget([{ durationSec: 60 }, { durationSec: null }, { durationSec: 30 }], t)).toEqual(target);
  });
});
