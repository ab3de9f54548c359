import { beforeEach, describe, expect, it, vi } from "vitest";
import { backend, fakeClient } from "../../testing/userSettingsBackend";

vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));

import { type CachedColumn, readCachedSetting } from "./userSettingsCache";
import { writeSettingsColumns } from "./userSettingsStore";

beforeEach(() => backend.reset());

const reads = () => backend.log.filter((entry) => entry === "read").length;

describe("the settings cache", () => {
  it.each<[CachedColumn, number, boolean]>([
    ["notify_meeting_start", 30_000, true],
    ["auto_stop_on_meeting_end", 30_000, true],
    ["notify_calendar_events", 30_000, false],
    ["silence_timeout_min", 60_000, true],
  ])("keeps %s for %i ms (a failed read kept too: %s)", async (column, lifetime, keepsFailure) => {
    backend.row = { [column]: 5 };
    expect((await readCachedSetting(column, 1_000)).data).toBe(5);
    backend.row = { [column]: 15 };
    expect((await readCachedSetting(column, 1_000 + lifetime - 1)).data).toBe(5);
    expect((await readCachedSetting(column, 1_000 + lifetime)).data).toBe(15);
    expect(reads()).toBe(2);

    backend.failing = true;
    const later = 10 * lifetime;
    expect((await readCachedSetting(column, later)).error).toBeInstanceOf(Error);
    backend.failing = false;
    const next = await readCachedSetting(column, later + 1);
    expect(next.error !== null).toBe(keepsFailure);
    expect(reads()).toBe(keepsFailure ? 3 : 4);
  });

  it("keeps the columns apart", async () => {
    backend.row = { notify_meeting_start: false, silence_timeout_min: 5 };
    expect((await readCachedSetting("notify_meeting_start", 0)).data).toBe(false);
    expect((await readCachedSetting("silence_timeout_min", 0)).data).toBe(5);
    expect(reads()).toBe(2);
  });

  it("another user signed in within the lifetime gets their own values, and the first user's are dropped", async () => {
    backend.row = { silence_timeout_min: 5, notify_meeting_start: false };
    expect((await readCachedSetting("silence_timeout_min", 0)).data).toBe(5);
    expect((await readCachedSetting("notify_meeting_start", 0)).data).toBe(false);
    Object.assign(backend, { userId: "u2", row: { silence_timeout_min: 15, notify_meeting_start: true } });
    expect((await readCachedSetting("silence_timeout_min", 1_000)).data).toBe(15);
    expect((await readCachedSetting("notify_meeting_start", 1_000)).data).toBe(true);
    Object.assign(backend, { userId: "u1", row: { silence_timeout_min: 0 } });
    expect((await readCachedSetting("silence_timeout_min", 2_000)).data).toBe(0);
    expect(reads()).toBe(5);
  });

  it("signed out, reads nothing and keeps nothing", async () => {
    Object.assign(backend, { userId: null, row: { silence_timeout_min: 5 } });
    expect(await readCachedSetting("silence_timeout_min", 0)).toEqual({ data: undefined, error: null });
    expect(backend.log).toEqual([]);
  });

  it("a write of a kept column drops it before the write goes out, and leaves the others", async () => {
    backend.row = { notify_meeting_start: true, silence_timeout_min: 5 };
    await readCachedSetting("notify_meeting_start", 0);
    await readCachedSetting("silence_timeout_min", 0);
    let readDuringWrite: unknown = null;
    backend.onWrite = async () => {
      readDuringWrite = (await readCachedSetting("notify_meeting_start", 1)).data;
    };
    backend.row = { notify_meeting_start: false, silence_timeout_min: 15 };
    await writeSettingsColumns("u1", { notify_meeting_start: false });
    expect(readDuringWrite).toBe(false);
    expect((await readCachedSetting("silence_timeout_min", 2)).data).toBe(5);
    expect(backend.log).toEqual(["read", "read", "read", "write"]);
  });

  it("a thrown failure is returned and not kept", async () => {
    const once = vi.spyOn(fakeClient, "from").mockImplementationOnce(() => {
      throw new Error("offline");
    });
    backend.row = { silence_timeout_min: 5 };
    expect((await readCachedSetting("silence_timeout_min", 0)).error?.message).toBe("offline");
    expect((await readCachedSetting("silence_timeout_min", 1)).data).toBe(5);
    once.mockRestore();
  });
});
