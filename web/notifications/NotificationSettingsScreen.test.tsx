import { act } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import { backend, fakeClient } from "../testing/userSettingsBackend";

vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));
vi.mock("../common/session/AuthProvider", () => ({
  useAuth: () => ({ user: backend.userId ? { id: backend.userId } : null }),
}));

import { readCachedSetting } from "../common/settings/userSettingsCache";
import { getNotifyMeetingStart } from "./meetingSwitches";
import { NotificationSettingsScreen } from "./NotificationSettingsScreen";

let view: ReturnType<typeof render>;

async function show() {
  view = render(
    <MemoryRouter>
      <NotificationSettingsScreen />
    </MemoryRouter>,
  );
  await view.settle();
}

const switchNamed = (name: string) =>
  view.container.querySelector<HTMLButtonElement>(`[role="switch"][aria-label="${name}"]`)!;
const checkedChoice = () => view.container.querySelector('[role="radio"][aria-checked="true"]')?.textContent;
const choice = (label: string) =>
  [...view.container.querySelectorAll<HTMLButtonElement>('[role="radio"]')].find((b) => b.textContent === label)!;
const click = async (button: HTMLButtonElement) => {
  await act(async () => button.click());
  await view.settle();
};

beforeEach(() => backend.reset());
afterEach(() => view.unmount());

describe("NotificationSettingsScreen", () => {
  it("shows the stored values, a silence timeout outside the choices as 10 min, and defaults on a failed read", async () => {
    backend.row = { notify_tasks: false, notify_meeting_start: null, silence_timeout_min: 7 };
    await show();
    expect(switchNamed("Action item reminders").getAttribute("aria-checked")).toBe("false");
    expect(switchNamed("Prompt me when a meeting starts").getAttribute("aria-checked")).toBe("true");
    expect(checkedChoice()).toBe("10 min");
    expect([...view.container.querySelectorAll('[role="radio"]')].map((b) => b.textContent)).toEqual([
      "Off",
      "5 min",
      "10 min",
      "15 min",
    ]);
    view.unmount();

    Object.assign(backend, { failing: true, row: { notify_tasks: false, silence_timeout_min: 5 } });
    await show();
    expect(switchNamed("Action item reminders").getAttribute("aria-checked")).toBe("true");
    expect(checkedChoice()).toBe("10 min");
  });

  it.each([
    ["Calendar event reminders", "notify_calendar_events"],
    ["Action item reminders", "notify_tasks"],
    ["Prompt me when a meeting starts", "notify_meeting_start"],
    ["Auto-stop when the meeting ends", "auto_stop_on_meeting_end"],
  ])("the %s switch saves only its column", async (name, column) => {
    await show();
    await click(switchNamed(name));
    expect(switchNamed(name).getAttribute("aria-checked")).toBe("false");
    expect(backend.writes).toHaveLength(1);
    const { updated_at, ...rest } = backend.writes[0];
    expect(typeof updated_at).toBe("string");
    expect(rest).toEqual({ user_id: "u1", [column]: false });
  });

  it("clears the meeting readers' cache before the write goes out", async () => {
    backend.row = { notify_meeting_start: true };
    expect(await getNotifyMeetingStart()).toBe(true);
    await show();
    let readDuringWrite: boolean | null = null;
    backend.onWrite = async () => {
      readDuringWrite = await getNotifyMeetingStart();
    };
    await click(switchNamed("Prompt me when a meeting starts"));
    // The read during the write went to the backend again instead of the cache.
    expect(backend.log).toEqual(["read", "read", "read", "write"]);
    expect(readDuringWrite).toBe(true);
    expect(await getNotifyMeetingStart()).toBe(true);
  });

  it("choosing Off writes 0 after dropping the kept silence timeout", async () => {
    backend.row = { silence_timeout_min: 15 };
    expect((await readCachedSetting("silence_timeout_min")).data).toBe(15);
    await show();
    let readDuringWrite: unknown = null;
    backend.onWrite = async () => {
      backend.row = { silence_timeout_min: 0 };
      readDuringWrite = (await readCachedSetting("silence_timeout_min")).data;
    };
    await click(choice("Off"));
    expect(checkedChoice()).toBe("Off");
    expect(backend.writes.map((row) => row.silence_timeout_min)).toEqual([0]);
    expect(readDuringWrite).toBe(0);
  });
});
