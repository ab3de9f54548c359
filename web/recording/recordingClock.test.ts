import { afterEach, expect, it, vi } from "vitest";
import { createRecordingClock } from "./recordingClock";

afterEach(() => vi.useRealTimers());

it("counts the recorded seconds on its own clock when the wall clock is set back, and dates the start by the wall", () => {
  vi.useFakeTimers();
  let wall = Date.UTC(2026, 2, 1, 10);
  let monotonic = 5_000;
  const ticks: number[] = [];
  const clock = createRecordingClock(
    () => wall,
    (elapsed) => ticks.push(elapsed),
    () => monotonic,
  );
  clock.start();
  for (let step = 0; step < 12; step++) {
    monotonic += 250;
    wall += step === 4 ? -3_600_000 : 250;
    vi.advanceTimersByTime(250);
  }
  expect(ticks.at(-1)).toBe(3);
  expect(clock.startedAt()).toBe(Date.UTC(2026, 2, 1, 10));
  clock.stop();
});
