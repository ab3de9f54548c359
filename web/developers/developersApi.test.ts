import { afterEach, describe, expect, it, vi } from "vitest";

const rpc = vi.hoisted(() => vi.fn());
vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({ rpc }) }));

import { createApiKey } from "./developersApi";

const RETRY = "Couldn't create that API key. Please try again in a moment.";
const KEY = "nemba_sk_live_0123456789abcdef";

afterEach(() => vi.restoreAllMocks());

describe("createApiKey", () => {
  it.each([
    [
      "the limit",
      { data: null, error: { code: "53400", message: "At most 25 active API keys" } },
      "You've reached the maximum of 25 active API keys. Revoke one to create another.",
      "[developers] create_api_key failed",
    ],
    [
      "another refusal",
      { data: null, error: { code: "22023", message: "bad name" } },
      RETRY,
      "[developers] create_api_key failed",
    ],
    ["no rows", { data: [], error: null }, RETRY, "[developers] create_api_key returned empty row"],
    [
      "a row without its key",
      { data: [{ id: "k1", prefix: "nemba_sk_live_0123" }], error: null },
      RETRY,
      "[developers] create_api_key returned empty row",
    ],
    [
      "a key outside a row",
      { data: { key: KEY }, error: null },
      RETRY,
      "[developers] create_api_key returned empty row",
    ],
  ])("%s: the dialog's message, and a log line without the key", async (_, answer, message, line) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    rpc.mockResolvedValueOnce(answer);
    const { data, error } = await createApiKey("CLI");
    expect([data, error?.message]).toEqual([null, message]);
    expect(rpc).toHaveBeenLastCalledWith("create_api_key", { p_name: "CLI" });
    expect(log.mock.calls[0][0]).toBe(line);
    expect(JSON.stringify(log.mock.calls)).not.toContain(KEY);
  });

  it("answers the listed row and, apart from it, the full key", async () => {
    const row = {
      id: "k1",
      name: "CLI",
      key: KEY,
      prefix: KEY.slice(0, 18),
      last_four: KEY.slice(-4),
      created_at: "2025-01-01T00:00:00Z",
    };
    rpc.mockResolvedValueOnce({ data: [row], error: null });
    expect(await createApiKey("CLI")).toEqual({
      data: {
        created: {
          id: "k1",
          name: "CLI",
          key_prefix: KEY.slice(0, 18),
          last_four: "cdef",
          created_at: row.created_at,
          last_used_at: null,
          revoked_at: null,
        },
        fullKey: KEY,
      },
      error: null,
    });
  });
});
