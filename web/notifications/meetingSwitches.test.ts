import { beforeEach, describe, expect, it, vi } from "vitest";
import { backend, fakeClient } from "../testing/userSettingsBackend";

vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));

import { writeSettingsColumns } from "../common/settings/userSettingsStore";
import { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "./meetingSwitches";

beforeEach(() => backend.reset());

describe("meeting switches", () => {
  it.each([
    ["a false column", { notify_meeting_start: false, auto_stop_on_meeting_end: false }, false, false],
    ["a null column", { notify_meeting_start: null, auto_stop_on_meeting_end: true }, false, true],
    ["no row", null, false, true],
    ["a failed read", { notify_meeting_start: false, auto_stop_on_meeting_end: false }, true, true],
  ])("%s reads as expected", async (_case, row, failing, expected) => {
    Object.assign(backend, { row, failing });
    expect(await getNotifyMeetingStart(0)).toBe(expected);
    expect(await getAutoStopOnMeetingEnd(0)).toBe(expected);
  });

  it("answers true while signed out, without reading the row", async () => {
    Object.assign(backend, { userId: null, row: { notify_meeting_start: false } });
    expect(await getNotifyMeetingStart(0)).toBe(true);
    expect(await getAutoStopOnMeetingEnd(0)).toBe(true);
    expect(backend.log).toEqual([]);
  });

  it("caches each switch for 30 seconds until it is written", async () => {
    backend.row = { notify_meeting_start: false, auto_stop_on_meeting_end: false };
    expect(await getNotifyMeetingStart(1_000)).toBe(false);
    backend.row = { notify_meeting_start: true, auto_stop_on_meeting_end: true };
    expect(await getNotifyMeetingStart(30_999)).toBe(false);
    expect(await getAutoStopOnMeetingEnd(30_999)).toBe(true);
    expect(backend.log).toEqual(["read", "read"]);
    expect(await getNotifyMeetingStart(31_000)).toBe(true);
    await writeSettingsColumns("u1", { notify_meeting_start: false });
    expect(await getNotifyMeetingStart(31_001)).toBe(false);
    expect(backend.log).toEqual(["read", "read", "read", "write", "read"]);
  });

  it("another user signed in within the 30 seconds gets their own switches", async () => {
    backend.row = { notify_meeting_start: false, auto_stop_on_meeting_end: false };
    expect(await getNotifyMeetingStart(0)).toBe(false);
    expect(await getAutoStopOnMeetingEnd(0)).toBe(false);
    Object.assign(backend, { userId: "u2", row: { notify_meeting_start: true, auto_stop_on_meeting_end: true } });
    expect(await getNotifyMeetingStart(1_000)).toBe(true);
    expect(await getAutoStopOnMeetingEnd(1_000)).toBe(true);
  });
});
