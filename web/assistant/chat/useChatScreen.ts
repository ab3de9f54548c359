// The chat screen's state: the conversations in pages, the open one with its
// messages and realtime feeds, the question being answered, the context and
// the model. Views read it and call its actions.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { subscribeToTables } from "../../common/realtimeChannel";
import { useLatest } from "../../common/useLatest";
import { effectiveModelId } from "../models/llmModels";
import { streamChat } from "../stream/streamChat";
import { deleteChat, readChatContext, readChatModel, readChatsPage, readLabelsWithCounts, readMessages, readRecentNotes } from "./chatQueries";
import { applyInsert, applyMeta, failQuestion, localQuestion, questionBefore, resendQuestion, setAnswer } from "./messageState";
import type { ChatMessage, ChatRow, ContextLabel, ContextNote } from "./types";

const TITLE_CHARS = 50;
const COLLAPSE_AFTER_MS = 500;

export function useChatScreen(userId: string | null, endRef: RefObject<HTMLElement | null>) {
  const [chats, setChats] = useState<ChatRow[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [loadingFirst, setLoadingFirst] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [loadingMessages, setLoadingMessages] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [input, setInput] = useState("");
  const [sending, setSendingState] = useState(false);
  const [streamingId, setStreamingId] = useState<string | null>(null);
  const [model, setModel] = useState("");
  const [notes, setNotes] = useState<ContextNote[]>([]);
  const [label, setLabel] = useState<ContextLabel | null>(null);
  const [collapsed, setCollapsedState] = useState(true);
  const [recentNotes, setRecentNotes] = useState<ContextNote[]>([]);
  const [labelChoices, setLabelChoices] = useState<ContextLabel[]>([]);

  // Conversations the streaming answer created: their messages are here already.
  const createdByStream = useRef(new Set<string>());
  // Answers whose stream ended here: a late realtime insert does not make them stream again.
  const endedAnswers = useRef(new Set<string>());
  // Read synchronously, so that two quick presses send one question.
  const sendingNow = useRef(false);
  const pageLoading = useRef(false);
  const refreshingNow = useRef(false);
  const collapseTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const live = useLatest({ chats, hasMore, openId, messages, model, notes, label, input, collapsed });

  const setSending = useCallback((value: boolean) => {
    sendingNow.current = value;
    setSendingState(value);
  }, []);

  const scrollToEnd = useCallback((smooth = true) => {
    endRef.current?.scrollIntoView?.({ behavior: smooth ? "smooth" : "auto", block: "end" });
  }, [endRef]);
  const scrollSoon = useCallback((delayMs: number) => void setTimeout(() => scrollToEnd(), delayMs), [scrollToEnd]);

  // Start: the first page, the stored chat model, recent notes and the labels that have notes.
  useEffect(() => {
    if (!userId) return;
    let current = true;
    void readChatsPage(0).then((page) => {
      if (!current) return;
      setChats(page?.rows ?? []);
      setHasMore(page?.full ?? false);
      setLoadingFirst(false);
    });
    void readChatModel(userId).then((stored) => {
      if (current && stored) setModel(stored);
    });
    void readRecentNotes(userId).then((rows) => current && setRecentNotes(rows));
    void readLabelsWithCounts().then((rows) => current && setLabelChoices(rows.filter((l) => (l.noteCount ?? 0) > 0)));
    return () => {
      current = false;
    };
  }, [userId]);

  const loadMore = useCallback(async () => {
    if (!live.current.hasMore || pageLoading.current) return;
    pageLoading.current = true;
    setLoadingMore(true);
    const page = await readChatsPage(live.current.chats.length);
    if (page) {
      setChats((list) => [...list, ...page.rows.filter((row) => !list.some((chat) => chat.id === row.id))]);
      setHasMore(page.full);
    } else {
      // A failed page stops the paging instead of asking again at once.
      setHasMore(false);
    }
    pageLoading.current = false;
    setLoadingMore(false);
  }, [live]);

  // Opening a conversation: its messages (unless the streaming answer made it), its context and its two feeds.
  useEffect(() => {
    if (!openId) return;
    let current = true;
    if (!createdByStream.current.has(openId)) {
      void readMessages(openId).then((rows) => {
        if (!current) return;
        if (rows) setMessages(rows);
        setLoadingMessages(false);
        scrollSoon(100);
      });
    }
    void readChatContext(openId).then((context) => {
      if (!current) return;
      setLabel(context.label);
      setNotes(context.notes);
    });
    const leaveMessages = subscribeToTables(`chat-messages-${openId}`, [
      {
        table: "chat_messages",
        event: "INSERT",
        filter: `chat_id=eq.${openId}`,
        onChange: (change) => {
          const row = change.new as unknown as ChatMessage;
          if (!row?.id) return;
          setMessages((list) => applyInsert(list, row) ?? list);
          if (row.role === "assistant" && !endedAnswers.current.has(row.id)) setStreamingId(row.id);
          scrollSoon(100);
        },
      },
    ]);
    const leaveStatus = subscribeToTables(`chat-status-${openId}`, [
      {
        table: "chats",
        event: "UPDATE",
        filter: `id=eq.${openId}`,
        onChange: (change) => {
          const row = change.new as Partial<ChatRow>;
          setChats((list) => list.map((chat) => (chat.id === openId ? { ...chat, ...row, notes: chat.notes } : chat)));
          if (row.status === "idle") setSending(false);
        },
      },
    ]);
    return () => {
      current = false;
      leaveMessages();
      leaveStatus();
    };
  }, [openId, scrollSoon, setSending]);

  /** Opens a listed conversation; its messages are read by the effect above. */
  const openChat = useCallback((chatId: string) => {
    if (chatId === live.current.openId) return;
    // Opened by hand, even the conversation the streaming answer created is read
    // again: the messages shown meanwhile were another conversation's.
    createdByStream.current.delete(chatId);
    setMessages([]);
    setLoadingMessages(true);
    setStreamingId(null);
    setOpenId(chatId);
  }, [live]);

  const endStream = useCallback(() => {
    setStreamingId(null);
    setSending(false);
    createdByStream.current.clear();
  }, [setSending]);

  /** Streams the answer to a question already listed under `questionId`. */
  const streamAnswer = useCallback(
    async (text: string, questionId: string, chatId: string | null) => {
      const { label: contextLabel, notes: contextNotes, model: chosenModel } = live.current;
      let answerId: string | null = null;
      let content = "";
      await streamChat(
        {
          chatId: chatId ?? undefined,
          message: text,
          labelId: contextLabel?.id,
          noteIds: !contextLabel && contextNotes.length > 0 ? contextNotes.map((note) => note.id) : undefined,
          modelId: await effectiveModelId(chosenModel, "chat"),
        },
        {
          onMeta: (meta) => {
            answerId = meta.messageId;
            // The user may have moved to another conversation since asking: then only the list learns of this one.
            const shown = live.current.messages.some((m) => m.id === questionId);
            if (shown) setStreamingId(meta.messageId);
            if (!chatId && meta.chatId) {
              if (shown) createdByStream.current.add(meta.chatId);
              const now = new Date().toISOString();
              const created: ChatRow = {
                id: meta.chatId,
                user_id: userId ?? "",
                title: meta.title || text.slice(0, TITLE_CHARS),
                note_id: null,
                note_ids: null,
                label_id: contextLabel?.id ?? null,
                status: "processing",
                model_id: meta.model?.id ?? null,
                created_at: now,
                updated_at: now,
                notes: null,
              };
              setChats((list) => [created, ...list.filter((chat) => chat.id !== meta.chatId)]);
              if (shown) setOpenId(meta.chatId);
            } else if (meta.title) {
              setChats((list) => list.map((chat) => (chat.id === chatId ? { ...chat, title: meta.title ?? chat.title } : chat)));
            }
            if (!shown) return;
            setMessages((list) => applyMeta(list, questionId, meta));
            scrollToEnd();
          },
          onDelta: (piece) => {
            const id = answerId;
            if (!id) return;
            content += piece;
            const sofar = content;
            setMessages((list) => setAnswer(list, id, sofar, "streaming"));
            scrollToEnd(false);
          },
          onDone: () => {
            const id = answerId;
            if (id) {
              endedAnswers.current.add(id);
              setMessages((list) => setAnswer(list, id, content, "complete"));
            }
            setChats((list) => (list.some((chat) => chat.status === "processing") ? list.map((chat) => (chat.status === "processing" ? { ...chat, status: "idle" } : chat)) : list));
            endStream();
            scrollSoon(50);
          },
          onError: (error) => {
            console.error("[chat] stream error:", error);
            const id = answerId;
            if (id) {
              endedAnswers.current.add(id);
              setMessages((list) => setAnswer(list, id, content, "error"));
            } else {
              setMessages((list) => failQuestion(list, questionId, error.message));
            }
            endStream();
          },
        },
      );
    },
    [live, userId, endStream, scrollToEnd, scrollSoon],
  );

  /** Lists a new local question in the open conversation and streams its answer; the input is emptied. */
  const ask = useCallback(
    (text: string) => {
      setInput("");
      setSending(true);
      const chatId = live.current.openId;
      const question = localQuestion(text, chatId);
      setMessages((list) => [...list, question]);
      scrollSoon(0);
      void streamAnswer(text, question.id, chatId);
    },
    [live, setSending, scrollSoon, streamAnswer],
  );

  const send = useCallback(() => {
    const text = live.current.input.trim();
    if (text && !sendingNow.current) ask(text);
  }, [live, ask]);

  const retryQuestion = useCallback(
    (questionId: string) => {
      if (sendingNow.current) return;
      const question = live.current.messages.find((m) => m.id === questionId);
      if (!question) return;
      setSending(true);
      const { messages: next, id } = resendQuestion(live.current.messages, questionId);
      setMessages(next);
      void streamAnswer(question.content, id, live.current.openId);
    },
    [live, setSending, streamAnswer],
  );

  const retryAnswer = useCallback(
    (answerId: string) => {
      if (sendingNow.current) return;
      const text = questionBefore(live.current.messages, answerId);
      if (text !== null) ask(text);
    },
    [live, ask],
  );

  const refresh = useCallback(async () => {
    const chatId = live.current.openId;
    if (!chatId || refreshingNow.current) return;
    refreshingNow.current = true;
    setRefreshing(true);
    const rows = await readMessages(chatId);
    if (rows && live.current.openId === chatId) {
      setMessages(rows);
      if (!rows.some((m) => m.role === "assistant" && m.status === "streaming")) {
        setSending(false);
        setStreamingId(null);
      }
    }
    refreshingNow.current = false;
    setRefreshing(false);
  }, [live, setSending]);

  const newChat = useCallback(() => {
    setOpenId(null);
    setMessages([]);
    setLoadingMessages(false);
    setInput("");
    setStreamingId(null);
    setNotes([]);
    setLabel(null);
  }, []);

  /** Deletes the conversation whole; on failure it stays listed. */
  const removeChat = useCallback(async (chatId: string) => {
    const { error } = await deleteChat(chatId);
    if (error) {
      console.error("[chat] could not delete the chat:", error);
      return;
    }
    setChats((list) => list.filter((chat) => chat.id !== chatId));
    if (live.current.openId === chatId) {
      setOpenId(null);
      setMessages([]);
      setLoadingMessages(false);
    }
  }, [live]);

  const cancelCollapse = () => clearTimeout(collapseTimer.current);
  useEffect(() => () => clearTimeout(collapseTimer.current), []);

  const chooseNotes = useCallback((list: ContextNote[]) => {
    setNotes(list);
    if (list.length === 0) return;
    setLabel(null);
    setCollapsedState(false);
    clearTimeout(collapseTimer.current);
    collapseTimer.current = setTimeout(() => setCollapsedState(true), COLLAPSE_AFTER_MS);
  }, []);

  const chooseLabel = useCallback((chosen: ContextLabel | null) => {
    setLabel(chosen);
    if (!chosen) return;
    setNotes([]);
    clearTimeout(collapseTimer.current);
    setCollapsedState(true);
  }, []);

  const setCollapsed = useCallback((value: boolean) => {
    clearTimeout(collapseTimer.current);
    setCollapsedState(value);
  }, []);

  const typeInput = useCallback(
    (text: string) => {
      setInput(text);
      if (live.current.notes.length > 0 && !live.current.collapsed) {
        cancelCollapse();
        setCollapsedState(true);
      }
    },
    [live],
  );

  /** A new conversation about one note, as the note page's "Ask" opens it. */
  const startWithNote = useCallback(
    (note: ContextNote) => {
      newChat();
      setNotes([note]);
    },
    [newChat],
  );

  return {
    chats,
    hasMore,
    loadingFirst,
    loadingMore,
    loadMore,
    openId,
    openChat,
    messages,
    loadingMessages,
    refreshing,
    refresh,
    input,
    typeInput,
    setInput,
    sending,
    streamingId,
    send,
    retryQuestion,
    retryAnswer,
    newChat,
    removeChat,
    model,
    setModel,
    notes,
    label,
    chooseNotes,
    chooseLabel,
    collapsed,
    setCollapsed,
    recentNotes,
    labelChoices,
    startWithNote,
  };
}

export type ChatScreenState = ReturnType<typeof useChatScreen>;
