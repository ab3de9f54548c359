import { QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backend, fakeClient } from "../../testing/userSettingsBackend";

vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => fakeClient,
  signedInUserId: async () => backend.userId,
}));

import { newQueryClient } from "../server/serverState";
import { followSettingsWrites, settingsKeys } from "./settingsKeys";
import { writeSettingsColumns } from "./userSettingsStore";

let client = newQueryClient();
let stop = () => {};
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  backend.reset();
  client = newQueryClient();
  stop = followSettingsWrites(client);
});
afterEach(() => {
  stop();
  client.clear();
});

/** A screen's read of the columns: what it was shown, in order, each answer naming its turn. */
function shownRead(userId: string, columns: string, answer: (turn: number) => Promise<string>) {
  const shown: string[] = [];
  let turn = 0;
  const observer = new QueryObserver(client, {
    queryKey: settingsKeys.columns(userId, columns),
    queryFn: () => answer(++turn),
  });
  const end = observer.subscribe((result) => {
    if (result.data !== undefined && shown.at(-1) !== result.data) shown.push(result.data);
  });
  return { shown, end, reads: () => turn };
}

describe("the reads of the settings row beside its writes", () => {
  it.each([
    ["a column it reads", "u1", "notify_tasks,silence_timeout_min", 2],
    ["the whole row", "u1", "*", 2],
    ["only other columns", "u1", "theme_mode", 1],
    ["another user's row", "u2", "notify_tasks", 1],
  ])("a write of u1's notify_tasks reads %s again only once it is done", async (_case, userId, columns, reads) => {
    const read = shownRead(userId, columns, async (turn) => `answer ${turn}`);
    await nextTask();
    await writeSettingsColumns("u1", { notify_tasks: false });
    await nextTask();
    expect(read.reads()).toBe(reads);
    expect(read.shown).toEqual(reads === 2 ? ["answer 1", "answer 2"] : ["answer 1"]);
    read.end();
  });

  it("reads again only once the user's last write on its way is done", async () => {
    const read = shownRead("u1", "notify_tasks", async (turn) => `answer ${turn}`);
    await nextTask();
    let open: () => void = () => {};
    backend.onWrite = () => new Promise<void>((resolve) => (open = resolve));
    const slow = writeSettingsColumns("u1", { notify_tasks: false });
    backend.onWrite = null;
    await writeSettingsColumns("u1", { notify_meeting_start: false });
    await nextTask();
    expect(read.reads()).toBe(1);
    open();
    await slow;
    await nextTask();
    expect(read.shown).toEqual(["answer 1", "answer 2"]);
    read.end();
  });

  it("drops a read on its way when the write starts", async () => {
    let first: (text: string) => void = () => {};
    const read = shownRead("u1", "notify_tasks", (turn) =>
      turn === 1 ? new Promise<string>((resolve) => (first = resolve)) : Promise.resolve(`after write ${turn}`),
    );
    await nextTask();
    const write = writeSettingsColumns("u1", { notify_tasks: false });
    first("from before the write");
    await write;
    await nextTask();
    expect(read.shown).toEqual(["after write 2"]);
    read.end();
  });
});
