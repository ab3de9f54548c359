import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { TableFeed } from "../../notes";
import type { StreamChatHandlers, StreamChatRequest } from "../stream/streamChat";
import { createChatController, type ChatDeps } from "./chatController";

const meta = { chatId: "chat-1", messageId: "answer-1", model: { id: "nemba-swift", provider: "local" } };

function fakeDeps() {
  const channels = new Map<string, readonly TableFeed[]>();
  const streams: { request: StreamChatRequest; handlers: StreamChatHandlers }[] = [];
  const deps = {
    readChatsPage: vi.fn<ChatDeps["readChatsPage"]>(async () => ({ rows: [], full: false })),
    readChatModel: vi.fn<ChatDeps["readChatModel"]>(async () => null),
    readRecentNotes: vi.fn<ChatDeps["readRecentNotes"]>(async () => []),
    readLabelsWithCounts: vi.fn<ChatDeps["readLabelsWithCounts"]>(async () => []),
    readMessages: vi.fn<ChatDeps["readMessages"]>(async () => []),
    readChatContext: vi.fn<ChatDeps["readChatContext"]>(async () => ({ label: null, notes: [] })),
    deleteChat: vi.fn<ChatDeps["deleteChat"]>(async () => ({ error: null })),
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

/** A started controller; `prepare` sets the fakes' answers before the first reads. */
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
    expect(request).toMatchObject({ message: "What is open?", labelId: "label-1", noteIds: undefined, chatId: undefined });
  });

  test("notes chosen after a label drop the label and are sent as noteIds; typing collapses the bar", async () => {
    const { chat, ask } = await setup();
    chat().chooseLabel({ id: "label-1", name: "Work", color: "green" });
    chat().chooseNotes([{ id: "note-1", title: "Sync" }, { id: "note-2", title: null }]);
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
    expect(chat().chats[0]).toMatchObject({ id: "chat-1", title: question.slice(0, 50), status: "processing", user_id: "user-1" });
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
});
