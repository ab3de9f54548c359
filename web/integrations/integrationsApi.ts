// The user's cloud task-app connections, the default app as the settings row
// stores it, the backend functions that make, change and use connections,
// and the key the task-app screens' read is kept under. The functions return
// `{ data, error }`, never an exception; the connections' read returns an
// empty list on failure.
import { functionFailure } from "../common/server/functionFailure";
import { failedWith, type Result, succeeded } from "../common/server/result";
import { readSettingsColumns } from "../common/settings/userSettingsStore";
import { getBackendClient, signedInUserId } from "../shell/backendClient";
import { taskAppCallbackUrl } from "../shell/config";

export const integrationKeys = {
  all: ["integrations"] as const,
  /** What the task-app screens show: availability, connections and the stored default. */
  taskApps: (userId: string) => [...integrationKeys.all, "task-apps", userId] as const,
  linearTeams: (connectionId: string) => [...integrationKeys.all, "linear-teams", connectionId] as const,
};

/** A row of "task_management_connections_safe" (the view without the tokens). */
export interface TaskConnection {
  id: string;
  provider: string;
  provider_email: string | null;
  target_list_id: string | null;
  target_team_id: string | null;
  target_team_name: string | null;
}

export interface LinearTeam {
  id: string;
  key: string;
  name: string;
}

const AUTH = "task-management-auth";
const PUSH = "task-management-push";
const CONNECTION_COLUMNS = "id, provider, provider_email, target_list_id, target_team_id, target_team_name";

/** The signed-in user's connections; an empty list without a user or when the read fails. */
export async function getTaskConnections(): Promise<TaskConnection[]> {
  try {
    const userId = await signedInUserId();
    if (!userId) return [];
    const { data, error } = await getBackendClient()
      .from("task_management_connections_safe")
      .select(CONNECTION_COLUMNS)
      .eq("user_id", userId);
    if (error) return [];
    return (data ?? []) as TaskConnection[];
  } catch {
    return [];
  }
}

/** The default task app as stored, told apart from a read that failed (which must not count as "no default"). */
export type StoredDefault = { read: true; value: string | null } | { read: false };

export async function readStoredDefault(userId: string | null): Promise<StoredDefault> {
  if (!userId) return { read: false };
  try {
    const { data: row, error } = await readSettingsColumns(userId, "default_task_provider");
    if (error) return { read: false };
    const value = row?.default_task_provider;
    return { read: true, value: typeof value === "string" && value !== "" ? value : null };
  } catch {
    return { read: false };
  }
}

type Reply = Record<string, unknown>;

/** The function's reply as an object (empty when it gave none), read by `read`. */
async function callFunction<T>(
  name: string,
  body: Record<string, unknown>,
  read: (reply: Reply) => T,
): Promise<Result<T>> {
  try {
    const { data, error } = await getBackendClient().functions.invoke(name, { body });
    if (error) return failedWith(await functionFailure(error));
    return succeeded(read(data && typeof data === "object" ? (data as Reply) : {}));
  } catch (failure) {
    return failedWith(await functionFailure(failure));
  }
}

const connectionOf = (reply: Reply) => (reply.connection as TaskConnection | undefined) ?? null;
const textOf = (value: unknown) => (typeof value === "string" && value ? value : null);

/** Exchanges the callback's code for a connection of the app. */
export function connectTaskApp(provider: string, code: string): Promise<Result<TaskConnection | null>> {
  return callFunction(AUTH, { action: "connect", provider, code, redirectUri: taskAppCallbackUrl }, connectionOf);
}

export function disconnectTaskApp(connectionId: string): Promise<Result<null>> {
  return callFunction(AUTH, { action: "disconnect", connectionId }, () => null);
}

export function listLinearTeams(connectionId: string): Promise<Result<LinearTeam[]>> {
  return callFunction(AUTH, { action: "list_teams", connectionId }, (reply) =>
    Array.isArray(reply.teams) ? (reply.teams as LinearTeam[]) : [],
  );
}

/** Chooses the Linear team new issues go to. */
export function setLinearTeam(
  connectionId: string,
  teamId: string,
  teamName: string,
): Promise<Result<TaskConnection | null>> {
  return callFunction(AUTH, { action: "set_team", connectionId, teamId, teamName }, connectionOf);
}

/** Sends the task to a connected cloud app; returns the app's task id and address. */
export function pushTaskToApp(
  taskId: string,
  provider: string,
): Promise<Result<{ providerTaskId: string | null; url: string | null }>> {
  return callFunction(PUSH, { taskId, provider }, (reply) => ({
    providerTaskId: textOf(reply.providerTaskId),
    url: textOf(reply.url),
  }));
}
