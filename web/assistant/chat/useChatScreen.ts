// The chat screen's hook: one controller for the mounted screen, rendered
// as its value changes; the controller scrolls to the end of the screen's
// message list.
import { type QueryClient, useQueryClient } from "@tanstack/react-query";
import { type RefObject, useEffect, useState, useSyncExternalStore } from "react";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { effectiveModelId } from "../models/modelsApi";
import { streamChat } from "../stream/streamChat";
import {
  deleteChat,
  readChatContext,
  readChatModel,
  readChatsPage,
  readLabelsWithCounts,
  readMessages,
  readRecentNotes,
} from "./chatApi";
import { type ChatDeps, type ChatValue, createChatController } from "./chatController";

const backendDeps = (client: QueryClient): ChatDeps => ({
  readChatsPage,
  readChatModel,
  readRecentNotes,
  readLabelsWithCounts,
  readMessages,
  readChatContext,
  deleteChat,
  streamChat,
  requestModel: (chosen) => effectiveModelId(client, chosen, "chat"),
  subscribeToTables,
});

export function useChatScreen(userId: string | null, endRef: RefObject<HTMLElement | null>): ChatValue {
  const client = useQueryClient();
  const [controller] = useState(() => createChatController(backendDeps(client)));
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
