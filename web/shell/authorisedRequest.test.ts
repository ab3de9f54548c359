import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const session = vi.hoisted(() => ({ token: null as string | null, reads: 0 }));
vi.mock("./backendClient", () => ({
  getBackendClient: () => ({
    auth: {
      getSession: async () => {
        session.reads += 1;
        return { data: { session: session.token ? { access_token: session.token } : null } };
      },
    },
  }),
}));
vi.mock("./config", () => ({ backendUrl: "http://backend.test", backendKey: "public-key" }));

import { authorisedHeaders, type FunctionRequest, functionRequest, type HeaderMode } from "./authorisedRequest";

const fetchMock = vi.fn<typeof fetch>();
beforeEach(() => {
  session.token = null;
  session.reads = 0;
  fetchMock.mockReset();
  fetchMock.mockResolvedValue(new Response("{}"));
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

const KEY = { apikey: "public-key" };
const BEARER = { Authorization: "Bearer tok" };
const JSON_BODY = { "Content-Type": "application/json" };

describe("the headers of a direct request", () => {
  // Each call as it is made, signed in ("tok") or not: the headers sent, or null when nothing is sent.
  it.each<[string, HeaderMode, string | null, FunctionRequest, Record<string, string> | null]>([
    [
      "a sign-in code, signed out",
      "publicKey",
      null,
      { method: "POST", body: { email: "a@b.c" } },
      { ...KEY, ...JSON_BODY },
    ],
    [
      "a sign-in code never sends a session's token",
      "publicKey",
      "tok",
      { method: "POST", body: {} },
      { ...KEY, ...JSON_BODY },
    ],
    [
      "the chat stream: the token alone",
      "bearer",
      "tok",
      { method: "POST", body: {}, headers: { Accept: "text/event-stream" } },
      { ...BEARER, ...JSON_BODY, Accept: "text/event-stream" },
    ],
    ["the chat stream, signed out", "bearer", null, { method: "POST", body: {} }, null],
    [
      "a notes function with a body",
      "keyAndBearer",
      "tok",
      { method: "POST", body: { noteId: "n" } },
      { ...KEY, ...BEARER, ...JSON_BODY },
    ],
    [
      "a notes function without a body has no content type",
      "keyAndBearer",
      "tok",
      { method: "GET" },
      { ...KEY, ...BEARER },
    ],
    ["a share, signed out", "keyAndBearer", null, { method: "DELETE", body: {} }, null],
    ["the shared-note viewer, signed in", "keyAndBearerIfSignedIn", "tok", { method: "GET" }, { ...KEY, ...BEARER }],
    ["the shared-note viewer, signed out", "keyAndBearerIfSignedIn", null, { method: "GET" }, KEY],
  ])("%s", async (_name, mode, token, request, sent) => {
    session.token = token;
    const response = await functionRequest("fn", mode, request);
    if (sent === null) {
      expect(response).toBeNull();
      expect(fetchMock).not.toHaveBeenCalled();
      return;
    }
    expect(response).not.toBeNull();
    const [, init] = fetchMock.mock.calls[0];
    expect(init?.headers).toEqual(sent);
    expect(init?.method).toBe(request.method);
    expect(init?.body).toBe(request.body === undefined ? undefined : JSON.stringify(request.body));
  });

  it("the public key alone does not read the session", async () => {
    expect(await authorisedHeaders("publicKey")).toEqual(KEY);
    expect(session.reads).toBe(0);
  });

  it("goes to the named function with the query", async () => {
    session.token = "tok";
    const signal = new AbortController().signal;
    await functionRequest("share-note", "keyAndBearer", { method: "GET", query: { note_id: "n 1" }, signal });
    expect(fetchMock.mock.calls[0][0]).toBe("http://backend.test/functions/v1/share-note?note_id=n+1");
    expect(fetchMock.mock.calls[0][1]?.signal).toBe(signal);
  });

  it("a request that gets no answer throws as fetch does", async () => {
    fetchMock.mockRejectedValue(new TypeError("Failed to fetch"));
    await expect(functionRequest("auth-send-otp", "publicKey", { method: "POST", body: {} })).rejects.toThrow(
      "Failed to fetch",
    );
  });
});
