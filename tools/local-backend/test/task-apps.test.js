// The task-app functions: connections made, changed and dropped for their
// owner only and read through the view without tokens, and tasks sent to a
// connected app, with the app's answers scripted.
import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { call, id, script, seedUsers, useBackend } from "./harness.js";

useBackend();

const ADAS_TASK = id(301);
const BOBS_TASK = id(302);
const SAFE = "id, provider, provider_email, target_list_id, target_team_id, target_team_name";

let ada;
let bob;
const as = (user) => ({ token: user.session.access_token });
const invoke = (name, body, user = ada) => call("POST", `/functions/v1/${name}`, { ...(user ? as(user) : {}), body });
const auth = (body, user) => invoke("task-management-auth", body, user);
const safeRows = async (user) =>
  (await call("GET", `/rest/v1/task_management_connections_safe?select=${SAFE.replaceAll(" ", "")}`, as(user))).body;

beforeEach(async () => {
  await call("POST", "/__test/reset");
  [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  await call("POST", "/__test/seed", {
    body: {
      rows: {
        tasks: [
          { id: ADAS_TASK, user_id: ada.id, description: "Send the draft" },
          { id: BOBS_TASK, user_id: bob.id, description: "Book the room" },
        ],
      },
    },
  });
});

test("a connection is its owner's alone: the view shows it without tokens; teams are set on Linear's; disconnect drops it", async () => {
  await script({ function: "task-management-auth", providerEmail: "ada@linear.test" });
  const connected = await auth({
    action: "connect",
    provider: "linear",
    code: "the-code",
    redirectUri: "https://app.test/auth/reminders",
  });
  assert.equal(connected.status, 200);
  const { connection } = connected.body;
  assert.deepEqual(
    [connection.provider, connection.provider_email, connection.user_id],
    ["linear", "ada@linear.test", ada.id],
  );
  assert.ok(!("access_token" in connection) && !("refresh_token" in connection), "the answer carries no tokens");

  const [row] = await safeRows(ada);
  assert.deepEqual(row, {
    id: connection.id,
    provider: "linear",
    provider_email: "ada@linear.test",
    target_list_id: null,
    target_team_id: null,
    target_team_name: null,
  });
  const everyColumn = (await call("GET", "/rest/v1/task_management_connections_safe", as(ada))).body[0];
  assert.ok(!Object.keys(everyColumn).some((column) => /token/.test(column)), "the view has no token column");
  assert.ok(
    (await call("GET", "/__test/tables/task_management_connections")).body[0].access_token,
    "the backend keeps a token",
  );
  assert.deepEqual(await safeRows(bob), []);
  assert.notEqual(
    (await call("GET", "/rest/v1/task_management_connections", as(ada))).status,
    200,
    "the table itself is not readable",
  );

  const teams = [{ id: "t1", key: "ENG", name: "Engineering" }];
  await script({ function: "task-management-auth", teams });
  assert.deepEqual((await auth({ action: "list_teams", connectionId: connection.id })).body, { teams });
  const set = await auth({ action: "set_team", connectionId: connection.id, teamId: "t1", teamName: "Engineering" });
  assert.deepEqual([set.body.connection.target_team_id, set.body.connection.target_team_name], ["t1", "Engineering"]);

  for (const body of [
    { action: "list_teams", connectionId: connection.id },
    { action: "set_team", connectionId: connection.id, teamId: "t2", teamName: "Other" },
    { action: "disconnect", connectionId: connection.id },
  ]) {
    assert.equal((await auth(body, bob)).status, 404, `${body.action} of another user's connection`);
  }
  assert.equal((await safeRows(ada))[0].target_team_id, "t1");

  assert.deepEqual((await auth({ action: "disconnect", connectionId: connection.id })).body, { success: true });
  assert.deepEqual(await safeRows(ada), []);
});

test("a task is sent to the caller's connected app, answering the app's item; another user's task or an app not connected is refused", async () => {
  await auth({ action: "connect", provider: "todoist", code: "c" });
  assert.deepEqual((await invoke("task-management-push", { taskId: ADAS_TASK, provider: "todoist" })).body, {
    success: true,
    providerTaskId: ADAS_TASK,
    url: null,
  });

  await script({ function: "task-management-push", providerTaskId: "8812", url: "https://todoist.test/task/8812" });
  const pushed = await invoke("task-management-push", { taskId: ADAS_TASK, provider: "todoist" });
  assert.deepEqual(pushed.body, { success: true, providerTaskId: "8812", url: "https://todoist.test/task/8812" });

  assert.equal((await invoke("task-management-push", { taskId: BOBS_TASK, provider: "todoist" })).status, 404);
  assert.equal((await invoke("task-management-push", { taskId: ADAS_TASK, provider: "linear" })).status, 400);
  assert.equal((await invoke("task-management-push", { taskId: ADAS_TASK, provider: "todoist" }, bob)).status, 404);
});

test("refuses callers without a session and bodies the functions cannot use", async () => {
  for (const [name, body] of [
    ["task-management-auth", { action: "connect", provider: "linear", code: "c" }],
    ["task-management-push", { taskId: ADAS_TASK, provider: "todoist" }],
  ]) {
    assert.equal((await invoke(name, body, null)).status, 401, name);
  }
  for (const body of [
    { action: "rename" },
    { action: "connect", provider: "apple_reminders", code: "c" },
    { action: "connect", provider: "linear" },
    { action: "disconnect", connectionId: "x" },
  ]) {
    assert.equal((await auth(body)).status, 400, JSON.stringify(body));
  }
  assert.deepEqual(await safeRows(ada), []);
});
