// The cloud task apps. "task-management-auth" takes an action:
//   connect {provider, code, redirectUri}   → {connection}: the caller's
//     connection of that app (a new one, or the old one with a new account)
//   disconnect {connectionId}               → {success}
//   list_teams {connectionId}               → {teams: [{id, key, name}]}
//   set_team {connectionId, teamId, teamName} → {connection}
// "task-management-push" {taskId, provider} sends one of the caller's tasks
// to the caller's connected app → {success, providerTaskId, url}.
// No task app is reached from here: the account's address, Linear's teams
// and the sent item's id and address come from a script (src/functions/
// scripts.js), or else from a fixed stand-in (no address, no teams, the
// task's own id, no link). Connections answer without their tokens.
import { randomBytes } from "node:crypto";
import { json } from "../http.js";
import { scriptedAnswer } from "./scripts.js";
import { idOf, refused, textOf } from "./values.js";

const CLOUD_APPS = ["google_tasks", "todoist", "ticktick", "linear"];
const SAFE_COLUMNS =
  "id, user_id, provider, provider_email, target_list_id, target_team_id, target_team_name, created_at, updated_at";
const ACTIONS = ["connect", "disconnect", "list_teams", "set_team"];

// Stands in for the provider's tokens, which the real backend keeps and never shows.
const standInToken = () => `local-${randomBytes(24).toString("base64url")}`;

function providerOf(value) {
  if (!CLOUD_APPS.includes(value)) throw refused(400, `provider must be one of ${CLOUD_APPS.join(", ")}`);
  return value;
}

export function taskAppFunctions({ db, scripts }) {
  async function connectionOf(userId, connectionId) {
    const { rows } = await db.query(
      `select ${SAFE_COLUMNS} from public.task_management_connections where id = $1 and user_id = $2`,
      [connectionId, userId],
    );
    if (rows.length === 0) throw refused(404, "Connection not found");
    return rows[0];
  }

  async function linearConnectionOf(userId, connectionId) {
    const connection = await connectionOf(userId, connectionId);
    if (connection.provider !== "linear") throw refused(400, "Teams belong to a Linear connection");
    return connection;
  }

  const actions = {
    async connect(userId, body, script) {
      const provider = providerOf(body.provider);
      textOf(body.code, "code");
      if (body.redirectUri !== undefined) textOf(body.redirectUri, "redirectUri");
      const { rows } = await db.query(
        `insert into public.task_management_connections (user_id, provider, provider_email, access_token, refresh_token) values ($1, $2, $3, $4, $5)
         on conflict (user_id, provider) do update set provider_email = excluded.provider_email, access_token = excluded.access_token,
           refresh_token = excluded.refresh_token, updated_at = now()
         returning ${SAFE_COLUMNS}`,
        [userId, provider, script?.providerEmail ?? null, standInToken(), standInToken()],
      );
      return { connection: rows[0] };
    },

    async disconnect(userId, body) {
      const connectionId = idOf(body.connectionId, "connectionId");
      const { rows } = await db.query(
        "delete from public.task_management_connections where id = $1 and user_id = $2 returning id",
        [connectionId, userId],
      );
      if (rows.length === 0) throw refused(404, "Connection not found");
      return { success: true };
    },

    async list_teams(userId, body, script) {
      await linearConnectionOf(userId, idOf(body.connectionId, "connectionId"));
      return { teams: script?.teams ?? [] };
    },

    async set_team(userId, body) {
      const connection = await linearConnectionOf(userId, idOf(body.connectionId, "connectionId"));
      const teamId = textOf(body.teamId, "teamId");
      const teamName = textOf(body.teamName, "teamName");
      // The connection may have gone meanwhile: the update checks it again.
      const { rows } = await db.query(
        `update public.task_management_connections set target_team_id = $2, target_team_name = $3, updated_at = now()
          where id = $1 and user_id = $4 and provider = 'linear' returning ${SAFE_COLUMNS}`,
        [connection.id, teamId, teamName, userId],
      );
      if (rows.length === 0) throw refused(404, "Connection not found");
      return { connection: rows[0] };
    },
  };

  async function auth({ body, caller }) {
    if (!ACTIONS.includes(body.action)) throw refused(400, `action must be one of ${ACTIONS.join(", ")}`);
    const script = scripts?.take("task-management-auth") ?? null;
    const answer = scriptedAnswer(script);
    if (answer) return answer;
    return json(200, await actions[body.action](caller.userId, body, script));
  }

  async function push({ body, caller }) {
    const taskId = idOf(body.taskId, "taskId");
    const provider = providerOf(body.provider);
    const script = scripts?.take("task-management-push") ?? null;
    const answer = scriptedAnswer(script);
    if (answer) return answer;
    const task = await db.query("select id from public.tasks where id = $1 and user_id = $2", [taskId, caller.userId]);
    if (task.rows.length === 0) throw refused(404, "Task not found");
    const connection = await db.query(
      "select id from public.task_management_connections where user_id = $1 and provider = $2",
      [caller.userId, provider],
    );
    if (connection.rows.length === 0) throw refused(400, `${provider} is not connected`);
    return json(200, { success: true, providerTaskId: script?.providerTaskId ?? taskId, url: script?.url ?? null });
  }

  return {
    "task-management-auth": { handler: auth, needsUser: true },
    "task-management-push": { handler: push, needsUser: true },
  };
}
