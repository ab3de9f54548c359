import { beforeEach, describe, expect, it, vi } from "vitest";
import { backend, fakeClient } from "../testing/userSettingsBackend";

vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));

import { getSilenceTimeoutMinutes } from "./silenceTimeout";

beforeEach(() => backend.reset());

describe("silence timeout", () => {
  it.each([
    [0, 0],
    [5, 5],
    [15, 15],
    [7, 10],
    [null, 10],
    ["5", 10],
  ])("column %s reads as %i", async (column, minutes) => {
    backend.row = { silence_timeout_min: column };
    expect(await getSilenceTimeoutMinutes(0)).toBe(minutes);
  });

  it("a failed read and the signed-out user give 10", async () => {
    Object.assign(backend, { row: { silence_timeout_min: 5 }, failing: true });
    expect(await getSilenceTimeoutMinutes(0)).toBe(10);
    Object.assign(backend, { userId: null, failing: false });
    expect(await getSilenceTimeoutMinutes(1)).toBe(10);
  });

  it("another user signed in within the minute gets their own timeout", async () => {
    backend.row = { silence_timeout_min: 5 };
    expect(await getSilenceTimeoutMinutes(0)).toBe(5);
    Object.assign(backend, { userId: "u2", row: { silence_timeout_min: 15 } });
    expect(await getSilenceTimeoutMinutes(1_000)).toBe(15);
  });
});
