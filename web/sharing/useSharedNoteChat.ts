// The shared note's own conversation with the assistant. It lives only
// while the screen is shown; the chat id from the first answer is reused.
import { useCallback, useEffect, useRef, useState } from "react";
import { isChatRefusal, streamChat } from "../assistant";

export interface PanelMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  /** A question that got no answer: the one line said under it. */
  failure?: string;
}

const REFUSED_LINE = "You can't ask about this note.";
const FAILED_LINE = "Couldn't send.";

export function useSharedNoteChat(noteId: string | null) {
  const [messages, setMessages] = useState<PanelMessage[]>([]);
  const [busy, setBusy] = useState(false);
  const chatId = useRef<string | null>(null);
  const busyRef = useRef(false);
  const aborter = useRef<AbortController | null>(null);

  useEffect(() => () => aborter.current?.abort(), []);

  const send = useCallback(
    async (text: string) => {
      const message = text.trim();
      if (!message || busyRef.current || !noteId) return false;
      busyRef.current = true;
      setBusy(true);
      const userId = `temp-user-${Date.now()}`;
      setMessages((list) => [...list, { id: userId, role: "user", content: message }]);
      let answerId: string | null = null;
      const controller = new AbortController();
      aborter.current = controller;
      const finish = () => {
        busyRef.current = false;
        if (!controller.signal.aborted) setBusy(false);
      };
      await streamChat(
        { chatId: chatId.current ?? undefined, message, noteIds: [noteId], signal: controller.signal },
        {
          onMeta: (meta) => {
            chatId.current ??= meta.chatId;
            if (answerId) return;
            answerId = meta.messageId;
            setMessages((list) => [...list, { id: meta.messageId, role: "assistant", content: "" }]);
          },
          onDelta: (piece) => {
            if (!answerId) return;
            const id = answerId;
            setMessages((list) => list.map((m) => (m.id === id ? { ...m, content: m.content + piece } : m)));
          },
          onDone: finish,
          onError: (error) => {
            console.error("[shared-note chat]", error);
            // The question stays, with a line saying why no answer came.
            const failure = isChatRefusal(error) ? REFUSED_LINE : FAILED_LINE;
            if (!answerId) setMessages((list) => list.map((m) => (m.id === userId ? { ...m, failure } : m)));
            finish();
          },
        },
      );
      // A stream that ended without "done" or "error" still ends the wait.
      finish();
      return true;
    },
    [noteId],
  );

  return { messages, busy, send };
}
