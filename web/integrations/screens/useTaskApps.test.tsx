import { act } from "react";
import { expect, test, vi } from "vitest";
import { render } from "../../testing/render";
import type { StoredDefault, TaskConnection } from "../integrationsApi";
import { useTaskApps } from "./useTaskApps";

const backend = vi.hoisted(() => ({
  connections: vi.fn<() => Promise<TaskConnection[]>>(),
  storedDefault: vi.fn<() => Promise<StoredDefault>>(),
}));
vi.mock("../integrationsApi", async (actual) => ({
  ...(await actual<object>()),
  getTaskConnections: backend.connections,
  readStoredDefault: backend.storedDefault,
}));
vi.mock("../../common/settings/userSettings", () => ({ saveUserSettings: async () => ({ data: null, error: null }) }));
vi.mock("../../common/session/AuthProvider", () => ({ useAuth: () => ({ user: { id: "u1" } }) }));
vi.mock("../../common/ui/AlertProvider", () => ({ useAlert: () => () => undefined }));

const row = (id: string, provider: string): TaskConnection => ({
  id,
  provider,
  provider_email: null,
  target_list_id: null,
  target_team_id: null,
  target_team_name: null,
});

let apps: ReturnType<typeof useTaskApps>;
const keep = (value: typeof apps) => {
  apps = value;
};
function TaskApps() {
  keep(useTaskApps());
  return null;
}

test("a default chosen while the screen is read again is not undone by that older reading", async () => {
  backend.connections.mockResolvedValue([row("c1", "todoist"), row("c2", "linear")]);
  backend.storedDefault.mockResolvedValue({ read: true, value: "todoist" });
  const screen = render(<TaskApps />);
  await screen.settle();
  expect(apps.defaultApp).toBe("todoist");

  let answerOlder: (stored: StoredDefault) => void = () => undefined;
  backend.storedDefault.mockReturnValue(new Promise((resolve) => (answerOlder = resolve)));
  act(() => void screen.client.invalidateQueries());
  await act(() => apps.chooseDefault("linear"));
  answerOlder({ read: true, value: "todoist" });
  await screen.settle();
  expect(apps.defaultApp).toBe("linear");
  screen.unmount();
});
