import { beforeEach, describe, expect, it, vi } from "vitest";

const session = vi.hoisted(() => ({
  userId: "user-a" as string | null,
  rows: {} as Record<string, boolean>,
  reads: 0,
}));
vi.mock("../../shell/backendClient", () => ({ signedInUserId: async () => session.userId }));
vi.mock("../../common/userSettingsStore", () => ({
  readSettingsColumns: async (userId: string) => {
    session.reads += 1;
    return { data: { notify_calendar_events: session.rows[userId] }, error: null };
  },
}));

import { getNotifyCalendarEvents, invalidateCalendarNotifySetting } from "./notifySetting";

beforeEach(() => {
  invalidateCalendarNotifySetting();
  Object.assign(session, { userId: "user-a", rows: { "user-a": false, "user-b": true }, reads: 0 });
});

describe("the calendar notify switch", () => {
  it("is cached for 30 seconds", async () => {
    expect(await getNotifyCalendarEvents(0)).toBe(false);
    session.rows["user-a"] = true;
    expect(await getNotifyCalendarEvents(29_999)).toBe(false);
    expect(await getNotifyCalendarEvents(30_000)).toBe(true);
    expect(session.reads).toBe(2);
  });

  it("another user signed in within the 30 seconds gets their own switch", async () => {
    expect(await getNotifyCalendarEvents(0)).toBe(false);
    session.userId = "user-b";
    expect(await getNotifyCalendarEvents(1_000)).toBe(true);
  });
});
