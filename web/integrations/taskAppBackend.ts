// The user's cloud task-app connections and the backend functions that make,
// change and use them. Failures come back in `error`, never as exceptions.
import { functionFailure } from "../common/functionFailure";
import { getBackendClient, signedInUserId } from "../shell/backendClient";
import { taskAppCallbackUrl } from "../shell/config";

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
    const { data, error } = await getBackendClient().from("task_management_connections_safe").select(CONNECTION_COLUMNS).eq("user_id", userId);
    if (error) return [];
    return (data ?? []) as TaskConnection[];
  } catch {
    return [];
  }
}

type Answer = Record<string, unknown>;

async function callFunction(name: string, body: Record<string, unknown>): Promise<{ answer: Answer; error: Error | null }> {
  try {
    const { data, error } = await getBackendClient().functions.invoke(name, { body });
    if (error) return { answer: {}, error: await functionFailure(error) };
    return { answer: data && typeof data === "object" ? (data as Answer) : {}, error: null };
  } catch (failure) {
    return { answer: {}, error: await functionFailure(failure) };
  }
}

const connectionOf = (answer: Answer) => (answer.connection as TaskConnection | undefined) ?? null;
const textOf = (value: unknown) => (typeof value === "string" && value ? value : null);

/** Exchanges the callback's code for a connection of the app. */
export async function connectTaskApp(provider: string, code: string) {
  const { answer, error } = await callFunction(AUTH, { action: "connect", provider, code, redirectUri: taskAppCallbackUrl });
  return { connection: connectionOf(answer), error };
}

export async function disconnectTaskApp(connectionId: string) {
  const { error } = await callFunction(AUTH, { action: "disconnect", connectionId });
  return { error };
}

export async function listLinearTeams(connectionId: string) {
  const { answer, error } = await callFunction(AUTH, { action: "list_teams", connectionId });
  const teams = Array.isArray(answer.teams) ? (answer.teams as LinearTeam[]) : [];
  return { teams, error };
}

/** Chooses the Linear team new issues go to. */
export async function setLinearTeam(connectionId: string, teamId: string, teamName: string) {
  const { answer, error } = await callFunction(AUTH, { action: "set_team", connectionId, teamId, teamName });
  return { connection: connectionOf(answer), error };
}

/** Sends the task to a connected cloud app; answers the app's task id and address. */
export async function pushTaskToApp(taskId: string, provider: string) {
  const { answer, error } = await callFunction(PUSH, { taskId, provider });
  return { providerTaskId: textOf(answer.providerTaskId), url: textOf(answer.url), error };
}
