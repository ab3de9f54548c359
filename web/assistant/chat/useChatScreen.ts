// The chat screen's hook: one controller for the mounted screen, rendered
// as its value changes; the controller scrolls to the end of the screen's
// message list.
import { type RefObject, useEffect, useState, useSyncExternalStore } from "react";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { effectiveModelId } from "../models/llmModels";
import { streamChat } from "../stream/streamChat";
import { type ChatDeps, type ChatValue, createChatController } from "./chatController";
import {
  deleteChat,
  readChatContext,
  readChatModel,
  readChatsPage,
  readLabelsWithCounts,
  readMessages,
  readRecentNotes,
} from "./chatQueries";

const backendDeps: ChatDeps = {
  readChatsPage,
  readChatModel,
  readRecentNotes,
  readLabelsWithCounts,
  readMessages,
  readChatContext,
  deleteChat,
  streamChat,
  requestModel: (chosen) => effectiveModelId(chosen, "chat"),
  subscribeToTables,
};

export function useChatScreen(userId: string | null, endRef: RefObject<HTMLElement | null>): ChatValue {
  const [controller] = useState(() => createChatController(backendDeps));
  useEffect(
    () =>
      controller.attach({
        scrollToEnd: (smooth) =>
          endRef.current?.scrollIntoView?.({ behavior: smooth ? "smooth" : "auto", block: "end" }),
      }),
    [controller, endRef],
  );
  useEffect(() => controller.start(userId), [controller, userId]);
  return useSyncExternalStore(controller.subscribe, controller.getValue);
}

export type ChatScreenState = ChatValue;
