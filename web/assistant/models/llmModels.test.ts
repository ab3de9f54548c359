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

import { clearLlmModelsCache, effectiveModelId, getLlmModels } from "./llmModels";

const rows = [
  { id: "a", label: "A", provider: "p", use_cases: ["chat", "summary"], description: null },
  { id: "b", label: "B", provider: "q", use_cases: ["summary"], description: "fast" },
  { id: "c", label: "C", provider: "q", use_cases: null, description: null },
];

describe("getLlmModels", () => {
  beforeEach(() => {
    clearLlmModelsCache();
    backend.calls = 0;
    backend.answer = { data: rows, error: null };
    vi.useRealTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("shares one query between use cases and filters by each", async () => {
    const [chat, summary] = await Promise.all([getLlmModels("chat"), getLlmModels("summary")]);
    expect(chat.map((m) => m.id)).toEqual(["a"]);
    expect(summary.map((m) => m.id)).toEqual(["a", "b"]);
    expect((await getLlmModels()).map((m) => [m.id, m.use_cases, m.description])).toEqual([
      ["a", ["chat", "summary"], ""],
      ["b", ["summary"], "fast"],
      ["c", [], ""],
    ]);
    expect(backend.calls).toBe(1);
  });

  it("answers the old list on a failure after five minutes and asks again next time", async () => {
    vi.useFakeTimers({ now: 0 });
    await getLlmModels("chat");
    vi.setSystemTime(300_001);
    backend.answer = { data: null, error: { message: "down" } };
    expect((await getLlmModels("chat")).map((m) => m.id)).toEqual(["a"]);
    expect(console.error).toHaveBeenCalledWith("[llm-models] failed to fetch:", { message: "down" });
    backend.answer = { data: [rows[1]], error: null };
    expect((await getLlmModels("summary")).map((m) => m.id)).toEqual(["b"]);
    expect(backend.calls).toBe(3);
    vi.useRealTimers();
  });

  it("answers an empty list when the first query fails", async () => {
    backend.answer = { data: null, error: { message: "down" } };
    expect(await getLlmModels("chat")).toEqual([]);
  });
});

describe("effectiveModelId", () => {
  beforeEach(() => {
    clearLlmModelsCache();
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
      expect(await effectiveModelId(value, useCase), `${value} for ${useCase}`).toBe(sent);
  });

  it("sends Auto while the catalogue cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    backend.answer = { data: null, error: { message: "down" } };
    expect(await effectiveModelId("a", "chat")).toBeUndefined();
  });
});
