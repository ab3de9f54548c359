import { beforeEach, describe, expect, it, vi } from "vitest";
import { backend, fakeClient } from "../../testing/userSettingsBackend";

vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));

import { getNotifyCalendarEvents } from "./notifySetting";

beforeEach(() => {
  backend.reset();
  backend.row = { notify_calendar_events: false };
});

describe("the calendar notify switch", () => {
  it("is cached for 30 seconds", async () => {
    expect(await getNotifyCalendarEvents(0)).toBe(false);
    backend.row = { notify_calendar_events: true };
    expect(await getNotifyCalendarEvents(29_999)).toBe(false);
    expect(await getNotifyCalendarEvents(30_000)).toBe(true);
    expect(backend.log).toEqual(["read", "read"]);
  });

  it("another user signed in within the 30 seconds gets their own switch", async () => {
    expect(await getNotifyCalendarEvents(0)).toBe(false);
    Object.assign(backend, { userId: "u2", row: { notify_calendar_events: true } });
    expect(await getNotifyCalendarEvents(1_000)).toBe(true);
  });

  it("a failed read counts as on and is tried again at the next reading", async () => {
    backend.failing = true;
    expect(await getNotifyCalendarEvents(0)).toBe(true);
    backend.failing = false;
    expect(await getNotifyCalendarEvents(1)).toBe(false);
  });
});
