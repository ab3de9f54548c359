import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({}) }));

import { getSilenceTimeoutMinutes, invalidateSilenceTimeout, type SilenceSettingsReader } from "./silenceTimeout";

const reader = (
  value: unknown,
  error: unknown = null,
  userId: string | null = "u1",
): SilenceSettingsReader & { reads: number } => {
  const r = {
    reads: 0,
    userId: async () => userId,
    column: async () => {
      r.reads += 1;
      return { value, error };
    },
  };
  return r;
};

beforeEach(() => invalidateSilenceTimeout());

describe("silence timeout", () => {
  it.each([
    [0, 0],
    [5, 5],
    [15, 15],
    [7, 10],
    [null, 10],
    ["5", 10],
  ])("column %s reads as %i", async (column, minutes) => {
    expect(await getSilenceTimeoutMinutes(reader(column))).toBe(minutes);
  });

  it("caches for 60 seconds, also a failed read and the signed-out default", async () => {
    const failed = reader(5, { message: "boom" });
    expect(await getSilenceTimeoutMinutes(failed, 1_000)).toBe(10);
    expect(await getSilenceTimeoutMinutes(reader(5), 60_999)).toBe(10);
    expect(await getSilenceTimeoutMinutes(reader(5), 61_000)).toBe(5);
    invalidateSilenceTimeout();
    expect(await getSilenceTimeoutMinutes(reader(5, null, null), 0)).toBe(10);
    expect(await getSilenceTimeoutMinutes(reader(0), 1)).toBe(10);
  });

  it("an exception answers 10 without caching", async () => {
    const throwing: SilenceSettingsReader = {
      userId: async () => Promise.reject(new Error("offline")),
      column: async () => ({ value: 0, error: null }),
    };
    expect(await getSilenceTimeoutMinutes(throwing, 0)).toBe(10);
    expect(await getSilenceTimeoutMinutes(reader(0), 1)).toBe(0);
  });
});
