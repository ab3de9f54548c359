import { beforeEach, describe, expect, it, vi } from "vitest";

// Each request records its chain of calls and answers the next scripted result.
const backend = vi.hoisted(() => {
  const requests: unknown[][][] = [];
  const answers: { data?: unknown; error: { message: string } | null }[] = [];
  const from = (table: string) => {
    const calls: unknown[][] = [["from", table]];
    requests.push(calls);
    const builder: Record<string, unknown> = {};
    for (const method of ["delete", "eq"]) {
      builder[method] = (...args: unknown[]) => {
        calls.push([method, ...args]);
        return builder;
      };
    }
    builder.then = (resolve: (value: unknown) => void) => resolve(answers.shift() ?? { data: null, error: null });
    return builder;
  };
  return { requests, answers, from };
});
vi.mock("../../shell/backendClient", () => ({ getBackendClient: () => ({ from: backend.from }) }));
vi.mock("../../notes", () => ({ labelsService: {} }));

import { deleteChat } from "./chatQueries";

beforeEach(() => {
  backend.requests.length = 0;
  backend.answers.length = 0;
});

describe("deleteChat", () => {
  it("deletes the messages first, then the conversation", async () => {
    expect(await deleteChat("chat-1")).toEqual({ error: null });
    expect(backend.requests).toEqual([
      [["from", "chat_messages"], ["delete"], ["eq", "chat_id", "chat-1"]],
      [["from", "chats"], ["delete"], ["eq", "id", "chat-1"]],
    ]);
  });

  it("keeps the conversation when its messages could not be deleted", async () => {
    backend.answers.push({ error: { message: "permission denied" } });
    expect(await deleteChat("chat-1")).toEqual({ error: "permission denied" });
    expect(backend.requests).toHaveLength(1);
  });
});
