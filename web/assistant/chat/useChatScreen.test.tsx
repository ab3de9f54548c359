import { act, useRef } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { render } from "../../testing/render";
import type { TableFeed } from "../../notes";
import type { StreamChatHandlers, StreamChatRequest } from "../stream/streamChat";
import { useChatScreen, type ChatScreenState } from "./useChatScreen";

const channels = new Map<string, readonly TableFeed[]>();
const streams: { request: StreamChatRequest; handlers: StreamChatHandlers }[] = [];

vi.mock("../../notes", () => ({
  subscribeToTables: (name: string, feeds: readonly TableFeed[]) => {
    channels.set(name, feeds);
    return () => channels.delete(name);
  },
}));
vi.mock("../stream/streamChat", () => ({
  streamChat: async (request: StreamChatRequest, handlers: StreamChatHandlers) => void streams.push({ request, handlers }),
}));
const queries = vi.hoisted(() => ({
  readChatsPage: vi.fn(async () => ({ rows: [], full: false })),
  readChatModel: vi.fn(async () => null),
  readRecentNotes: vi.fn(async () => []),
  readLabelsWithCounts: vi.fn(async () => []),
  readMessages: vi.fn(async () => []),
  readChatContext: vi.fn(async () => ({ label: null, notes: [] })),
  deleteChat: vi.fn(async () => ({ error: null })),
}));
vi.mock("./chatQueries", () => queries);

let chat: ChatScreenState;
const keep = (value: ChatScreenState) => {
  chat = value;
};
function Probe() {
  const endRef = useRef<HTMLDivElement>(null);
  keep(useChatScreen("user-1", endRef));
  return null;
}

const settle = () => act(async () => {});
async function ask(text: string) {
  act(() => chat.typeInput(text));
  act(() => chat.send());
  await settle();
  return streams.at(-1)!;
}
const meta = { chatId: "chat-1", messageId: "answer-1", model: { id: "nemba-swift", provider: "local" } };

let unmount: () => void;
beforeEach(async () => {
  channels.clear();
  streams.length = 0;
  vi.clearAllMocks();
  ({ unmount } = render(<Probe />));
  await settle();
});
afterEach(() => {
  unmount();
  vi.restoreAllMocks();
});

describe("context", () => {
  test("a label chosen after notes drops the notes, and the question carries labelId alone", async () => {
    act(() => chat.chooseNotes([{ id: "note-1", title: "Sync" }]));
    expect(chat.collapsed).toBe(false);
    act(() => chat.chooseLabel({ id: "label-1", name: "Work", color: "green", noteCount: 2 }));
    expect(chat.notes).toEqual([]);
    expect(chat.collapsed).toBe(true);
    const { request } = await ask("What is open?");
    expect(request).toMatchObject({ message: "What is open?", labelId: "label-1", noteIds: undefined, chatId: undefined });
  });

  test("notes chosen after a label drop the label and are sent as noteIds; typing collapses the bar", async () => {
    act(() => chat.chooseLabel({ id: "label-1", name: "Work", color: "green" }));
    act(() => chat.chooseNotes([{ id: "note-1", title: "Sync" }, { id: "note-2", title: null }]));
    expect(chat.label).toBeNull();
    act(() => chat.typeInput("W"));
    expect(chat.collapsed).toBe(true);
    const { request } = await ask("Why?");
    expect(request).toMatchObject({ noteIds: ["note-1", "note-2"], labelId: undefined });
  });
});

describe("the first question of a new conversation", () => {
  test("is listed at the top with the question's beginning as its title and opened without reading its messages", async () => {
    const question = "Please summarise every decision we took during the quarterly planning week";
    const { handlers } = await ask(question);
    expect(chat.sending).toBe(true);
    act(() => handlers.onDelta?.("ignored before meta"));
    act(() => handlers.onMeta?.(meta));
    await settle();
    expect(chat.chats[0]).toMatchObject({ id: "chat-1", title: question.slice(0, 50), status: "processing", user_id: "user-1" });
    expect(chat.openId).toBe("chat-1");
    expect(queries.readMessages).not.toHaveBeenCalled();
    expect(chat.messages.map((m) => [m.role, m.chat_id, m.content])).toEqual([
      ["user", "chat-1", question],
      ["assistant", "chat-1", ""],
    ]);

    act(() => handlers.onDelta?.("Two "));
    act(() => handlers.onDelta?.("decisions."));
    expect(chat.messages[1]).toMatchObject({ content: "Two decisions.", status: "streaming" });
    expect(chat.streamingId).toBe("answer-1");
  });

  test("a status update to idle ends the sending state without a done event", async () => {
    const { handlers } = await ask("Hello?");
    act(() => handlers.onMeta?.(meta));
    await settle();
    const [statusFeed] = channels.get("chat-status-chat-1")!;
    act(() => statusFeed.onChange({ new: { id: "chat-1", status: "idle" } } as never));
    expect(chat.sending).toBe(false);
    expect(chat.chats[0].status).toBe("idle");
  });

  test("an error after meta keeps the answer's text and marks it; Retry asks the question again", async () => {
    const first = await ask("Budget?");
    act(() => first.handlers.onMeta?.(meta));
    act(() => first.handlers.onDelta?.("Half"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    act(() => first.handlers.onError?.(new Error("Model overloaded")));
    expect(chat.messages[1]).toMatchObject({ content: "Half", status: "error" });
    expect(chat.sending).toBe(false);

    act(() => chat.retryAnswer("answer-1"));
    await settle();
    expect(streams).toHaveLength(2);
    expect(streams[1].request).toMatchObject({ chatId: "chat-1", message: "Budget?" });
    expect(chat.messages.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
  });
});

describe("opening conversations", () => {
  test("the conversation the answer created, left and opened again while it streams, is read again", async () => {
    const { handlers } = await ask("Hello?");
    act(() => handlers.onMeta?.(meta));
    await settle();
    act(() => chat.openChat("chat-2"));
    await settle();
    queries.readMessages.mockClear();
    act(() => chat.openChat("chat-1"));
    await settle();
    expect(queries.readMessages).toHaveBeenCalledWith("chat-1");
    expect(chat.loadingMessages).toBe(false);
  });

  test("New Chat before a conversation's messages arrive shows no spinner for the next question", async () => {
    queries.readMessages.mockImplementationOnce(() => new Promise(() => {}));
    act(() => chat.openChat("chat-9"));
    expect(chat.loadingMessages).toBe(true);
    act(() => chat.newChat());
    expect(chat.loadingMessages).toBe(false);
  });
});
