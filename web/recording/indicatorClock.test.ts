import { describe, expect, it } from "vitest";
import { anchorAfterPush, type ClockAnchor, clockSeconds } from "./indicatorClock";

const counting = (elapsed: number, at: number): ClockAnchor => ({ elapsed, at, running: true });

describe("indicator clock", () => {
  it.each([
    ["the first push after the mount", counting(0, 0), { elapsed: 3, running: true }, 400, counting(3, 400)],
    [
      "a push of the second already shown, arriving late",
      counting(20, 1000),
      { elapsed: 20, running: true },
      1700,
      counting(20, 1000),
    ],
    [
      "a push the clock reached on its own first",
      counting(20, 1000),
      { elapsed: 21, running: true },
      2100,
      counting(20, 1000),
    ],
    ["a push ahead of the clock", counting(20, 1000), { elapsed: 22, running: true }, 2100, counting(22, 2100)],
    [
      "a push far behind the clock (a new start)",
      counting(20, 1000),
      { elapsed: 0, running: true },
      2100,
      counting(0, 2100),
    ],
    ["a pause", counting(20, 1000), { elapsed: 20, running: false }, 1500, { elapsed: 20, at: 1500, running: false }],
    ["a resume", { elapsed: 20, at: 1500, running: false }, { elapsed: 20, running: true }, 9000, counting(20, 9000)],
  ])("%s", (_case, anchor, push, now, next) => expect(anchorAfterPush(anchor, push, now)).toEqual(next));

  it("counts on between pushes and stands still while paused", () => {
    expect(clockSeconds(counting(20, 1000), 2500)).toBe(21.5);
    expect(clockSeconds(counting(20, 1000), 900)).toBe(20);
    expect(clockSeconds({ elapsed: 20, at: 1000, running: false }, 9000)).toBe(20);
  });
});
