import { describe, expect, it } from "vitest";
import { selfTestSummary } from "./selfTestSummary";

const tail = "callbacks=0 frames=0 channels=0 rate=48000";

describe("selfTestSummary", () => {
  it.each<[string, string]>([
    [
      `server=0(6) monitor=0 stream=0(0) connect=0(0) running=0(0) ${tail} source=(none) err=cannot reach the sound server: error 6`,
      "Nemba could not reach the sound server.",
    ],
    [
      `server=1(0) monitor=0 stream=0(0) connect=0(0) running=0(0) ${tail} source=(none) err=no default output`,
      "The sound server offers no output that Nemba can listen to.",
    ],
    [
      `server=1(0) monitor=1 stream=1(0) connect=0(6) running=0(0) ${tail} source=s.monitor err=cannot connect`,
      "Nemba found the sound output but could not start listening to it.",
    ],
    [
      `server=1(0) monitor=1 stream=1(0) connect=1(0) running=1(0) ${tail} source=s.monitor err=(none)`,
      "Nemba listened to the sound output, but no audio reached it.",
    ],
    [
      "server=1(0) monitor=1 stream=1(0) connect=1(0) running=1(0) callbacks=3 frames=88200 channels=2 rate=44100 source=s.monitor err=(none)",
      "Nemba listened to the sound output for 2.0 s at 44100 Hz.",
    ],
    ["", ""],
    ['{"note":"other"}', ""],
  ])("%s", (line, sentence) => {
    expect(selfTestSummary(line)).toBe(sentence);
  });
});
