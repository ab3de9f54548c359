import { afterEach, describe, expect, it, vi } from "vitest";

const answer = vi.hoisted(() => ({ current: { data: null as unknown, error: null as unknown } }));
vi.mock("../shell/backendClient", () => {
  const chain: Record<string, unknown> = {};
  for (const step of ["from", "insert", "update", "eq", "select"]) chain[step] = () => chain;
  chain.single = () => Promise.resolve(answer.current);
  return { getBackendClient: () => chain };
});

import { createEndpoint, updateEndpoint } from "./developersApi";
import type { EndpointDraft } from "./webhooks";

const SECRET = "whsec_do-not-log-me";
const draft: EndpointDraft = {
  url: "https://hooks.example.com/in",
  secret: { set: SECRET },
  events: ["note.created"],
  enabled: true,
};
// What the hosted backend replies when the database refuses the row.
const refusal = {
  code: "23514",
  message: 'new row for relation "webhook_endpoints" violates check constraint "webhook_endpoints_url_check"',
  details: `Failing row contains (1, u1, https://hooks.example.com/in, ${SECRET}, t, {note.created}, t).`,
  hint: null,
};

afterEach(() => vi.restoreAllMocks());

describe("a refused webhook save", () => {
  it.each([
    ["create", () => createEndpoint("u1", draft), "[webhooks] create failed"],
    ["update", () => updateEndpoint("e1", draft), "[webhooks] update failed"],
  ])("%s: the dialog's message, and a log line with the reason but not the secret", async (_, save, line) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    answer.current = { data: null, error: refusal };
    const { data, error } = await save();
    expect([data, error?.message]).toEqual([null, "Couldn't save that webhook. Please try again in a moment."]);
    expect(log.mock.calls).toEqual([[line, { code: refusal.code, message: refusal.message }]]);
    expect(JSON.stringify(log.mock.calls)).not.toContain(SECRET);
  });

  it("a second endpoint is refused with the one-endpoint message", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    answer.current = {
      data: null,
      error: {
        code: "23505",
        message: "duplicate key value violates unique constraint",
        details: "Key (user_id)=(u1) already exists.",
      },
    };
    const { data, error } = await createEndpoint("u1", draft);
    expect([data, error?.message]).toEqual([
      null,
      "You can only have one webhook endpoint. Edit or delete your existing one.",
    ]);
  });
});
