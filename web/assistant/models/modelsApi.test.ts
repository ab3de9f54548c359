import { beforeEach, describe, expect, it, vi } from "vitest";

const backend = vi.hoisted(() => ({ calls: 0, answer: { data: [] as unknown[] | null, error: null as unknown } }));
vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => ({
    from: () => {
      const query = {
        select: () => query,
        eq: () => query,
        order: async () => {
          backend.calls += 1;
          return backend.answer;
        },
      };
      return query;
    },
  }),
}));

import type { QueryClient } from "@tanstack/react-query";
import { newQueryClient } from "../../common/server/serverState";
import { effectiveModelId, getLlmModels } from "./modelsApi";

// Each case starts from an empty page.
let client: QueryClient;

const rows = [
  { id: "a", label: "A", provider: "p", use_cases: ["chat", "summary"], description: null },
  { id: "b", label: "B", provider: "q", use_cases: ["summary"], description: "fast" },
  { id: "c", label: "C", provider: "q", use_cases: null, description: null },
];

describe("getLlmModels", () => {
  beforeEach(() => {
    client = newQueryClient();
    backend.calls = 0;
    backend.answer = { data: rows, error: null };
    vi.useRealTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("shares one query between use cases and filters by each", async () => {
    const [chat, summary] = await Promise.all([getLlmModels(client, "chat"), getLlmModels(client, "summary")]);
    expect(chat.map((m) => m.id)).toEqual(["a"]);
    expect(summary.map((m) => m.id)).toEqual(["a", "b"]);
    expect((await getLlmModels(client)).map((m) => [m.id, m.use_cases, m.description])).toEqual([
      ["a", ["chat", "summary"], ""],
      ["b", ["summary"], "fast"],
      ["c", [], ""],
    ]);
    expect(backend.calls).toBe(1);
  });

  it("answers the old list on a failure after five minutes and asks again next time", async () => {
    vi.useFakeTimers({ now: 0, toFake: ["Date"] });
    await getLlmModels(client, "chat");
    vi.setSystemTime(300_001);
    backend.answer = { data: null, error: { message: "down" } };
    expect((await getLlmModels(client, "chat")).map((m) => m.id)).toEqual(["a"]);
    expect(console.error).toHaveBeenCalledWith("[llm-models] failed to fetch:", { message: "down" });
    backend.answer = { data: [rows[1]], error: null };
    expect((await getLlmModels(client, "summary")).map((m) => m.id)).toEqual(["b"]);
    expect(backend.calls).toBe(3);
    vi.useRealTimers();
  });

  it("answers an empty list when the first query fails", async () => {
    backend.answer = { data: null, error: { message: "down" } };
    expect(await getLlmModels(client, "chat")).toEqual([]);
  });
});

describe("effectiveModelId", () => {
  beforeEach(() => {
    client = newQueryClient();
    backend.answer = { data: rows, error: null };
  });

  it("sends a listed model and sends Auto (no model) for one that left the catalogue or serves another use", async () => {
    const cases: [string | null, string, string | undefined][] = [
      ["a", "chat", "a"],
      ["b", "summary", "b"],
      ["b", "chat", undefined],
      ["retired", "chat", undefined],
      ["auto", "chat", undefined],
      ["", "chat", undefined],
      [null, "chat", undefined],
    ];
    for (const [value, useCase, sent] of cases)
      expect(await effectiveModelId(client, value, useCase), `${value} for ${useCase}`).toBe(sent);
  });

  it("sends Auto while the catalogue cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    backend.answer = { data: null, error: { message: "down" } };
    expect(await effectiveModelId(client, "a", "chat")).toBeUndefined();
  });
});
