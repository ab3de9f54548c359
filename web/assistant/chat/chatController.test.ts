import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { TableFeed } from "../../common/server/realtimeChannel";
import type { StreamChatHandlers, StreamChatRequest } from "../stream/streamChat";
import { type ChatDeps, createChatController } from "./chatController";
import type { ChatMessage, ChatRow } from "./types";

const at = "2026-03-01T10:00:00.000Z";
const chatRow = (id: string, extra: Partial<ChatRow> = {}): ChatRow => ({
  id,
  user_id: "user-1",
  title: id,
  note_id: null,
  note_ids: null,
  label_id: null,
  status: "idle",
  model_id: null,
  created_at: at,
  updated_at: at,
  notes: null,
  ...extra,
});
const messageRow = (id: string, chatId: string, role: ChatMessage["role"], content: string): ChatMessage => ({
  id,
  chat_id: chatId,
  role,
  content,
  created_at: at,
  status: "complete",
  model_id: null,
  provider: null,
  metadata: {},
  usage: {},
});
const meta = { chatId: "chat-1", messageId: "answer-1", model: { id: "nemba-swift", provider: "local" } };

function fakeDeps() {
  const channels = new Map<string, readonly TableFeed[]>();
  const streams: { request: StreamChatRequest; handlers: StreamChatHandlers }[] = [];
  const deps = {
    readChatsPage: vi.fn<ChatDeps["readChatsPage"]>(async () => ({ data: { rows: [], full: false }, error: null })),
    readChatModel: vi.fn<ChatDeps["readChatModel"]>(async () => null),
    readRecentNotes: vi.fn<ChatDeps["readRecentNotes"]>(async () => []),
    readLabelsWithCounts: vi.fn<ChatDeps["readLabelsWithCounts"]>(async () => []),
    readMessages: vi.fn<ChatDeps["readMessages"]>(async () => ({ data: [], error: null })),
    readChatContext: vi.fn<ChatDeps["readChatContext"]>(async () => ({ label: null, notes: [] })),
    deleteChat: vi.fn<ChatDeps["deleteChat"]>(async () => ({ data: null, error: null })),
    streamChat: vi.fn<ChatDeps["streamChat"]>(async (request, handlers) => void streams.push({ request, handlers })),
    requestModel: vi.fn<ChatDeps["requestModel"]>(async (chosen) => chosen || undefined),
    subscribeToTables: vi.fn<ChatDeps["subscribeToTables"]>((name, feeds) => {
      channels.set(name, feeds);
      return () => void channels.delete(name);
    }),
  } satisfies ChatDeps;
  return { deps, channels, streams };
}

/** Lets pending promise callbacks run. */
const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

/** A started controller; `prepare` sets the fakes' results before the first reads. */
async function setup(prepare: (deps: ReturnType<typeof fakeDeps>["deps"]) => void = () => {}) {
  const fakes = fakeDeps();
  prepare(fakes.deps);
  const controller = createChatController(fakes.deps);
  controller.start("user-1");
  await settle();
  const chat = () => controller.getValue();
  async function ask(text: string) {
    chat().typeInput(text);
    chat().send();
    await settle();
    return fakes.streams.at(-1)!;
  }
  /** The open conversation's feed on `channel` hears a change. */
  const hear = (channel: string, row: object) => fakes.channels.get(channel)![0].onChange({ new: row } as never);
  return { ...fakes, controller, chat, ask, hear };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("context", () => {
  test("a label chosen after notes drops the notes, and the question carries labelId alone", async () => {
    const { chat, ask } = await setup();
    chat().chooseNotes([{ id: "note-1", title: "Sync" }]);
    expect(chat().collapsed).toBe(false);
    chat().chooseLabel({ id: "label-1", name: "Work", color: "green", noteCount: 2 });
    expect(chat().notes).toEqual([]);
    expect(chat().collapsed).toBe(true);
    const { request } = await ask("What is open?");
    expect(request).toMatchObject({
      message: "What is open?",
      labelId: "label-1",
      noteIds: undefined,
      chatId: undefined,
    });
  });

  test("notes chosen after a label drop the label and are sent as noteIds; typing collapses the bar", async () => {
    const { chat, ask } = await setup();
    chat().chooseLabel({ id: "label-1", name: "Work", color: "green" });
    chat().chooseNotes([
      { id: "note-1", title: "Sync" },
      { id: "note-2", title: null },
    ]);
    expect(chat().label).toBeNull();
    chat().typeInput("W");
    expect(chat().collapsed).toBe(true);
    const { request } = await ask("Why?");
    expect(request).toMatchObject({ noteIds: ["note-1", "note-2"], labelId: undefined });
  });
});

describe("the first question of a new conversation", () => {
  test("is listed at the top with the question's beginning as its title and opened without reading its messages", async () => {
    const { chat, ask, deps } = await setup();
    const question = "Please summarise every decision we took during the quarterly planning week";
    const { handlers } = await ask(question);
    expect(chat().sending).toBe(true);
    handlers.onDelta?.("ignored before meta");
    handlers.onMeta?.(meta);
    await settle();
    expect(chat().chats[0]).toMatchObject({
      id: "chat-1",
      title: question.slice(0, 50),
      status: "processing",
      user_id: "user-1",
    });
    expect(chat().openId).toBe("chat-1");
    expect(deps.readMessages).not.toHaveBeenCalled();
    expect(chat().messages.map((m) => [m.role, m.chat_id, m.content])).toEqual([
      ["user", "chat-1", question],
      ["assistant", "chat-1", ""],
    ]);

    handlers.onDelta?.("Two ");
    handlers.onDelta?.("decisions.");
    expect(chat().messages[1]).toMatchObject({ content: "Two decisions.", status: "streaming" });
    expect(chat().streamingId).toBe("answer-1");
  });

  test("a status update to idle ends the sending state without a done event", async () => {
    const { chat, ask, hear } = await setup();
    const { handlers } = await ask("Hello?");
    handlers.onMeta?.(meta);
    await settle();
    hear("chat-status-chat-1", { id: "chat-1", status: "idle" });
    expect(chat().sending).toBe(false);
    expect(chat().chats[0].status).toBe("idle");
  });

  test("an error after meta keeps the answer's text and marks it; Retry asks the question again", async () => {
    const { chat, ask, streams } = await setup();
    const first = await ask("Budget?");
    first.handlers.onMeta?.(meta);
    first.handlers.onDelta?.("Half");
    first.handlers.onError?.(new Error("Model overloaded"));
    expect(chat().messages[1]).toMatchObject({ content: "Half", status: "error" });
    expect(chat().sending).toBe(false);

    chat().retryAnswer("answer-1");
    await settle();
    expect(streams).toHaveLength(2);
    expect(streams[1].request).toMatchObject({ chatId: "chat-1", message: "Budget?" });
    expect(chat().messages.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
  });
});

describe("opening conversations", () => {
  test("the conversation the answer created, left and opened again while it streams, is read again", async () => {
    const { chat, ask, deps } = await setup();
    const { handlers } = await ask("Hello?");
    handlers.onMeta?.(meta);
    await settle();
    chat().openChat("chat-2");
    await settle();
    deps.readMessages.mockClear();
    chat().openChat("chat-1");
    await settle();
    expect(deps.readMessages).toHaveBeenCalledWith("chat-1");
    expect(chat().loadingMessages).toBe(false);
  });

  test("New Chat before a conversation's messages arrive shows no spinner for the next question", async () => {
    const { chat, deps } = await setup();
    deps.readMessages.mockImplementationOnce(() => new Promise(() => {}));
    chat().openChat("chat-9");
    expect(chat().loadingMessages).toBe(true);
    chat().newChat();
    expect(chat().loadingMessages).toBe(false);
  });

  test("a conversation opened before the answer's meta keeps its own messages; the answer only lists its conversation", async () => {
    const elsewhere = messageRow("m-2", "chat-2", "user", "Earlier question");
    const { chat, ask, deps, channels } = await setup((fakes) =>
      fakes.readMessages.mockResolvedValue({ data: [elsewhere], error: null }),
    );
    const { handlers } = await ask("Hello?");
    chat().openChat("chat-2");
    await settle();
    handlers.onMeta?.(meta);
    handlers.onDelta?.("Hi");
    await settle();
    expect(chat()).toMatchObject({ openId: "chat-2", messages: [elsewhere], streamingId: null });
    expect(chat().chats[0]).toMatchObject({ id: "chat-1", status: "processing" });
    expect([...channels.keys()]).toEqual(["chat-messages-chat-2", "chat-status-chat-2"]);
    expect(deps.readMessages).toHaveBeenCalledTimes(1);

    handlers.onDone?.();
    expect(chat()).toMatchObject({ sending: false, messages: [elsewhere] });
    expect(chat().chats[0].status).toBe("idle");
  });
});

describe("a realtime insert of an answer", () => {
  test.each([
    ["the answer whose stream ended here does not stream again", "answer-1", null],
    ["an answer written elsewhere becomes the streaming one", "answer-2", "answer-2"],
  ])("%s", async (_, insertedId, streamingId) => {
    const { chat, ask, hear } = await setup();
    const { handlers } = await ask("Hello?");
    handlers.onMeta?.(meta);
    handlers.onDelta?.("Hi there.");
    handlers.onDone?.();
    await settle();
    hear("chat-messages-chat-1", {
      ...messageRow(insertedId, "chat-1", "assistant", "Hi there."),
      status: "streaming",
    });
    expect(chat().streamingId).toBe(streamingId);
    expect(chat().messages.filter((m) => m.role === "assistant")).toHaveLength(insertedId === "answer-1" ? 1 : 2);
  });
});

describe("paging", () => {
  const firstPage = Array.from({ length: 20 }, (_, i) => chatRow(`chat-${i}`));

  test("the next page is read from the number loaded, without repeating a listed conversation", async () => {
    const { chat, deps } = await setup((fakes) =>
      fakes.readChatsPage.mockResolvedValueOnce({ data: { rows: firstPage, full: true }, error: null }),
    );
    expect(chat().hasMore).toBe(true);
    deps.readChatsPage.mockResolvedValueOnce({
      data: { rows: [chatRow("chat-19"), chatRow("chat-20")], full: false },
      error: null,
    });
    await chat().loadMore();
    expect(deps.readChatsPage).toHaveBeenLastCalledWith(20);
    expect(
      chat()
        .chats.map((c) => c.id)
        .slice(18),
    ).toEqual(["chat-18", "chat-19", "chat-20"]);
    expect(chat()).toMatchObject({ hasMore: false, loadingMore: false });
  });

  test("a failed page stops the paging instead of asking again at once", async () => {
    const { chat, deps } = await setup((fakes) =>
      fakes.readChatsPage.mockResolvedValueOnce({ data: { rows: firstPage, full: true }, error: null }),
    );
    deps.readChatsPage.mockResolvedValueOnce({ data: null, error: new Error("offline") });
    const loading = chat().loadMore();
    void chat().loadMore();
    await loading;
    expect(chat()).toMatchObject({ hasMore: false, loadingMore: false });
    expect(chat().chats).toHaveLength(20);
    await chat().loadMore();
    expect(deps.readChatsPage).toHaveBeenCalledTimes(2);
  });
});
