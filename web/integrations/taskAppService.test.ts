import { beforeEach, describe, expect, it, vi } from "vitest";

const backend = vi.hoisted(() => {
  const query = { select: vi.fn(), eq: vi.fn() };
  return {
    query,
    from: vi.fn(() => query),
    functions: { invoke: vi.fn() },
    userId: vi.fn<() => Promise<string | null>>(),
  };
});
vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => ({ from: backend.from, functions: backend.functions }),
  signedInUserId: backend.userId,
}));
vi.mock("../shell/config", () => ({
  backendUrl: "https://backend.test",
  taskAppCallbackUrl: "https://web.test/auth/reminders",
  googleClientId: "g-id.apps",
  todoistClientId: "0123456789abcdef0123456789abcdef",
  tickTickClientId: "AbCdEf0123456789Gh",
  linearClientId: "fedcba9876543210fedcba9876543210",
  googleAuthHost: "https://accounts.google.test",
  googleApiHost: "https://apis.google.test",
  todoistUrl: "https://todoist.test",
  tickTickUrl: "https://ticktick.test",
  linearUrl: "https://linear.test",
}));

import { taskAppService } from "./taskAppService";
import { TASK_APPS } from "./taskApps";

const CALLBACK = "https%3A%2F%2Fweb.test%2Fauth%2Freminders";

describe("the task apps", () => {
  it("are listed in order, with their icons in the public icons bucket", () => {
    expect(
      TASK_APPS.map((app) => [app.id, app.macOnly, app.cloud, app.issueTracker, taskAppService.taskAppIconUrl(app)]),
    ).toEqual([
      [
        "apple_reminders",
        true,
        false,
        false,
        "https://backend.test/storage/v1/object/public/icons/apple-reminders-icon.png",
      ],
      ["google_tasks", false, true, false, "https://backend.test/storage/v1/object/public/icons/google-tasks-icon.png"],
      ["todoist", false, true, false, "https://backend.test/storage/v1/object/public/icons/todoist-icon.jpg"],
      ["ticktick", false, true, false, "https://backend.test/storage/v1/object/public/icons/tick-tick-icon.png"],
      ["linear", false, true, true, "https://backend.test/storage/v1/object/public/icons/linear-icon.png"],
    ]);
  });
});

describe("buildTaskAuthUrl", () => {
  it.each([
    [
      "google_tasks",
      "https://accounts.google.test/o/oauth2/v2/auth?client_id=g-id.apps&redirect_uri=" +
        CALLBACK +
        "&response_type=code&scope=https%3A%2F%2Fapis.google.test%2Fauth%2Ftasks%20openid%20email%20profile" +
        "&access_type=offline&prompt=consent&state=s1.desktop.x",
    ],
    [
      "todoist",
      "https://todoist.test/oauth/authorize?client_id=0123456789abcdef0123456789abcdef&scope=data%3Aread_write&state=s1.desktop.x&redirect_uri=" +
        CALLBACK,
    ],
    [
      "linear",
      "https://linear.test/oauth/authorize?client_id=fedcba9876543210fedcba9876543210&redirect_uri=" +
        CALLBACK +
        "&response_type=code&scope=read%2Cissues%3Acreate&state=s1.desktop.x",
    ],
    [
      "ticktick",
      "https://ticktick.test/oauth/authorize?client_id=AbCdEf0123456789Gh&scope=tasks%3Aread%20tasks%3Awrite&state=s1.desktop.x&redirect_uri=" +
        CALLBACK +
        "&response_type=code",
    ],
    [
      "asana",
      "https://ticktick.test/oauth/authorize?client_id=AbCdEf0123456789Gh&scope=tasks%3Aread%20tasks%3Awrite&state=s1.desktop.x&redirect_uri=" +
        CALLBACK +
        "&response_type=code",
    ],
  ])("%s", (id, address) => expect(taskAppService.buildTaskAuthUrl(id, "s1.desktop.x")).toBe(address));

  it('signs in with a fresh state of base-36 digits, ".desktop." and the app id', () => {
    const address = new URL(taskAppService.buildTaskAuthUrl("linear"));
    expect(address.searchParams.get("state")).toMatch(/^[0-9a-z]+\.desktop\.linear$/);
  });
});

describe("getTaskConnections", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    backend.query.select.mockReturnValue(backend.query);
  });

  it("reads the user's rows of the safe view", async () => {
    const rows = [
      {
        id: "c1",
        provider: "todoist",
        provider_email: "a@b.test",
        target_list_id: "l",
        target_team_id: null,
        target_team_name: null,
      },
    ];
    backend.userId.mockResolvedValue("u1");
    backend.query.eq.mockResolvedValue({ data: rows, error: null });
    expect(await taskAppService.getTaskConnections()).toEqual(rows);
    expect(backend.from.mock.calls).toEqual([["task_management_connections_safe"]]);
    expect(backend.query.select.mock.calls).toEqual([
      ["id, provider, provider_email, target_list_id, target_team_id, target_team_name"],
    ]);
    expect(backend.query.eq.mock.calls).toEqual([["user_id", "u1"]]);
  });

  it("answers an empty list without a user and when the read fails", async () => {
    backend.userId.mockResolvedValueOnce(null);
    expect(await taskAppService.getTaskConnections()).toEqual([]);
    expect(backend.from).not.toHaveBeenCalled();
    backend.userId.mockResolvedValue("u1");
    backend.query.eq.mockResolvedValueOnce({ data: null, error: { message: "permission denied" } });
    expect(await taskAppService.getTaskConnections()).toEqual([]);
    backend.query.eq.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    expect(await taskAppService.getTaskConnections()).toEqual([]);
  });
});

describe("the backend functions", () => {
  beforeEach(() => backend.functions.invoke.mockReset());

  const connection = {
    id: "c1",
    provider: "linear",
    provider_email: null,
    target_list_id: null,
    target_team_id: "t1",
    target_team_name: "Core",
  };
  const team = { id: "t1", key: "COR", name: "Core" };
  const s = taskAppService;

  it.each([
    [
      "connect",
      () => s.connectTaskApp("todoist", "CODE"),
      "task-management-auth",
      { action: "connect", provider: "todoist", code: "CODE", redirectUri: "https://web.test/auth/reminders" },
      { connection },
      { data: connection, error: null },
    ],
    [
      "disconnect",
      () => s.disconnectTaskApp("c1"),
      "task-management-auth",
      { action: "disconnect", connectionId: "c1" },
      { ok: true },
      { data: null, error: null },
    ],
    [
      "list teams",
      () => s.listLinearTeams("c1"),
      "task-management-auth",
      { action: "list_teams", connectionId: "c1" },
      { teams: [team] },
      { data: [team], error: null },
    ],
    [
      "set team",
      () => s.setLinearTeam("c1", "t1", "Core"),
      "task-management-auth",
      { action: "set_team", connectionId: "c1", teamId: "t1", teamName: "Core" },
      { connection },
      { data: connection, error: null },
    ],
    [
      "push",
      () => s.pushTaskToApp("task1", "linear"),
      "task-management-push",
      { taskId: "task1", provider: "linear" },
      { providerTaskId: "COR-12", url: "https://linear.test/i/COR-12" },
      { data: { providerTaskId: "COR-12", url: "https://linear.test/i/COR-12" }, error: null },
    ],
  ])("%s: the request, the answer, and the backend's message on failure", async (_, call, name, body, data, answer) => {
    backend.functions.invoke.mockResolvedValueOnce({ data, error: null });
    expect(await call()).toEqual(answer);
    expect(backend.functions.invoke.mock.calls).toEqual([[name, { body }]]);

    const refused = Object.assign(new Error("Edge Function returned a non-2xx status code"), {
      context: new Response(JSON.stringify({ error: "Invalid authorization code" }), { status: 400 }),
    });
    backend.functions.invoke.mockResolvedValueOnce({ data: null, error: refused });
    const failed = (await call()) as Record<string, unknown>;
    expect({ ...failed, error: (failed.error as Error).message }).toEqual({
      data: null,
      error: "Invalid authorization code",
    });

    backend.functions.invoke.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    expect(((await call()) as { error: Error }).error.message).toBe("Failed to fetch");
  });

  it("keeps the invocation's own error when the failed answer has no message", async () => {
    const unreachable = Object.assign(new Error("Failed to send a request to the Edge Function"), {
      context: new Response("<html>", { status: 502 }),
    });
    backend.functions.invoke.mockResolvedValueOnce({ data: null, error: unreachable });
    expect((await s.disconnectTaskApp("c1")).error).toBe(unreachable);
  });
});
