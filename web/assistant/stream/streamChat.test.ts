import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const session = { current: { access_token: "tok-1" } as { access_token: string } | null };
vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => ({ auth: { getSession: async () => ({ data: { session: session.current } }) } }),
}));
vi.mock("../../shell/config", () => ({ backendUrl: "http://backend.test" }));

import { chatRequestBody, type StreamChatHandlers, streamChat } from "./streamChat";

function streamOf(chunks: (string | Uint8Array)[]): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      controller.close();
    },
  });
}

function record() {
  const seen: unknown[] = [];
  const handlers: StreamChatHandlers = {
    onMeta: (meta) => seen.push(["meta", meta]),
    onDelta: (text) => seen.push(["delta", text]),
    onDone: () => seen.push(["done"]),
    onError: (error) => seen.push(["error", error.message]),
  };
  return { seen, handlers };
}

const fetchMock = vi.fn<typeof fetch>();
beforeEach(() => {
  session.current = { access_token: "tok-1" };
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

describe("streamChat", () => {
  it("posts the question with the session's token and no public key", async () => {
    fetchMock.mockResolvedValue(new Response(streamOf([]), { status: 200 }));
    await streamChat({ message: "Hi?", noteIds: ["n1"], modelId: "m1" });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://backend.test/functions/v1/chat");
    expect(init?.method).toBe("POST");
    expect(init?.headers).toEqual({
      "Content-Type": "application/json",
      Authorization: "Bearer tok-1",
      Accept: "text/event-stream",
    });
    expect(JSON.parse(String(init?.body))).toEqual({ message: "Hi?", noteIds: ["n1"], modelId: "m1" });
  });

  it.each([
    [{ message: "q" }, { message: "q" }],
    [
      { message: "q", chatId: "c", labelId: "l", noteIds: ["n"] },
      { chatId: "c", message: "q", labelId: "l" },
    ],
    [{ message: "q", noteIds: [] }, { message: "q" }],
  ])("request body %j", (request, body) => {
    expect(chatRequestBody(request)).toEqual(body);
  });

  it("splits events across chunks, both blank-line forms, multi-byte characters and joined data lines", async () => {
    const euro = new TextEncoder().encode("€");
    const chunks: (string | Uint8Array)[] = [
      'event: meta\ndata: {"chatId":"c1","messageId":"m1","model":{"id":"x","provider":"p"}}\n\nevent: delta\r\ndata: {"text":"a"}\r\n\r\n',
      'event: delta\ndata: {"text":"',
      euro.slice(0, 2),
      euro.slice(2),
      '"}\n\nevent: delta\ndata: {"text":\ndata: "b"}\n\n',
      "event: other\ndata: {}\n\nevent: delta\n\nevent: delta\ndata: not json\n\n",
      'event: delta\ndata: {"text":5}\n\nevent: done\ndata: {}',
    ];
    fetchMock.mockResolvedValue(new Response(streamOf(chunks), { status: 200 }));
    const { seen, handlers } = record();
    await streamChat({ message: "q" }, handlers);
    expect(seen).toEqual([
      ["meta", { chatId: "c1", messageId: "m1", model: { id: "x", provider: "p" } }],
      ["delta", "a"],
      ["delta", "€"],
      ["delta", "b"],
      ["done"],
    ]);
  });

  it.each([
    ["no session", null, async () => new Response(""), "Not authenticated"],
    [
      "a refused request",
      { access_token: "t" },
      async () => Promise.reject(new TypeError("Failed to fetch")),
      "Failed to fetch",
    ],
    [
      "a failure with a body",
      { access_token: "t" },
      async () => new Response("quota", { status: 429 }),
      "Chat request failed (429): quota",
    ],
    [
      "a failure without a body",
      { access_token: "t" },
      async () => new Response("", { status: 500, statusText: "Internal Server Error" }),
      "Chat request failed (500): Internal Server Error",
    ],
    [
      "a success without a body",
      { access_token: "t" },
      async () => new Response(null, { status: 200 }),
      "Server did not return a streaming body",
    ],
    [
      "an error event",
      { access_token: "t" },
      async () => new Response(streamOf(['event: error\ndata: {"message":""}\n\n'])),
      "stream error",
    ],
  ])("reports %s through onError", async (_name, current, answer, message) => {
    session.current = current;
    fetchMock.mockImplementation(answer);
    const { seen, handlers } = record();
    await expect(streamChat({ message: "q" }, handlers)).resolves.toBeUndefined();
    expect(seen).toEqual([["error", message]]);
  });

  it("ends silently when aborted while reading", async () => {
    const controller = new AbortController();
    const body = new ReadableStream<Uint8Array>({
      start(stream) {
        stream.enqueue(new TextEncoder().encode('event: delta\ndata: {"text":"a"}\n\n'));
        controller.signal.addEventListener("abort", () => stream.error(new DOMException("Aborted", "AbortError")));
      },
    });
    fetchMock.mockResolvedValue(new Response(body, { status: 200 }));
    const { seen, handlers } = record();
    const done = streamChat(
      { message: "q", signal: controller.signal },
      { ...handlers, onDelta: (text) => (seen.push(["delta", text]), controller.abort()) },
    );
    await done;
    expect(seen).toEqual([["delta", "a"]]);
  });
});
