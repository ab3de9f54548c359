import { act, StrictMode, useRef } from "react";
import { expect, test, vi } from "vitest";
import type { TableFeed } from "../../common/server/realtimeChannel";
import { render } from "../../testing/render";
import { type ChatScreenState, useChatScreen } from "./useChatScreen";

const channels = new Map<string, readonly TableFeed[]>();

vi.mock("../../common/server/realtimeChannel", () => ({
  subscribeToTables: (name: string, feeds: readonly TableFeed[]) => {
    channels.set(name, feeds);
    return () => channels.delete(name);
  },
}));
vi.mock("../stream/streamChat", () => ({ streamChat: async () => {} }));
vi.mock("./chatApi", () => ({
  readChatsPage: async () => ({ data: { rows: [], full: false }, error: null }),
  readChatModel: async () => null,
  readRecentNotes: async () => [],
  readLabelsWithCounts: async () => [],
  readMessages: async () => ({ data: [], error: null }),
  readChatContext: async () => ({ label: null, notes: [] }),
  deleteChat: async () => ({ data: null, error: null }),
}));

let chat: ChatScreenState;
const keep = (value: ChatScreenState) => {
  chat = value;
};
function Probe() {
  const endRef = useRef<HTMLDivElement>(null);
  keep(useChatScreen("user-1", endRef));
  return null;
}

test("the screen shows the controller's state once read, and leaving the screen leaves the open conversation's feeds", async () => {
  const { unmount } = render(
    <StrictMode>
      <Probe />
    </StrictMode>,
  );
  expect(chat.loadingFirst).toBe(true);
  await act(async () => {});
  expect(chat.loadingFirst).toBe(false);

  act(() => chat.openChat("chat-1"));
  expect(chat.openId).toBe("chat-1");
  expect([...channels.keys()]).toEqual(["chat-messages-chat-1", "chat-status-chat-1"]);
  unmount();
  expect(channels.size).toBe(0);
});
