// The chat screen's state and rules, apart from React: the conversations in
// pages, the open one with its messages and realtime feeds, the question
// being answered, the context and the model. The reads, the stream and the
// feeds come in as dependencies; the screen's hook renders the value and
// attaches the view it scrolls.
import type { StreamChatHandlers, StreamChatRequest } from "../stream/streamChat";
import type * as chatApi from "./chatApi";
import { followConversation, type SubscribeToTables } from "./chatFeeds";
import { appendPage, mergeUpdate, retitle, settleProcessing, withCreated } from "./chatList";
import { type ChatState, INITIAL_CHAT_STATE } from "./chatState";
import {
  applyInsert,
  applyMeta,
  failQuestion,
  localQuestion,
  questionBefore,
  resendQuestion,
  setAnswer,
} from "./messageState";
import type { ChatMessage, ChatRow, ContextLabel, ContextNote } from "./types";

const COLLAPSE_AFTER_MS = 500;

export interface ChatDeps
  extends Pick<
    typeof chatApi,
    | "readChatsPage"
    | "readChatModel"
    | "readRecentNotes"
    | "readLabelsWithCounts"
    | "readMessages"
    | "readChatContext"
    | "deleteChat"
  > {
  streamChat(request: StreamChatRequest, handlers: StreamChatHandlers): Promise<void>;
  /** What a question carries for the model the picker shows; undefined leaves the choice to the backend. */
  requestModel(chosen: string): Promise<string | undefined>;
  subscribeToTables: SubscribeToTables;
}

/** The screen showing the conversation. */
export interface ChatView {
  scrollToEnd(smooth: boolean): void;
}

export function createChatController(deps: ChatDeps) {
  let state = INITIAL_CHAT_STATE;
  const listeners = new Set<() => void>();
  let userId = "";
  // Conversations the streaming answer created: their messages are here already.
  const createdByStream = new Set<string>();
  // Answers whose stream ended here: a late realtime insert does not make them stream again.
  const endedAnswers = new Set<string>();
  // Raised at each opening, so that the reads and feeds of a conversation left since do not land.
  let opening = 0;
  let leaveFeeds: (() => void) | null = null;
  let collapseTimer: ReturnType<typeof setTimeout> | undefined;
  let view: ChatView | null = null;

  function set(fields: Partial<ChatState>) {
    state = { ...state, ...fields };
    value = snapshot();
    listeners.forEach((listener) => listener());
  }

  const scrollToEnd = (smooth: boolean) => view?.scrollToEnd(smooth);
  const scrollSoon = (delayMs: number) => void setTimeout(() => scrollToEnd(true), delayMs);

  /** The first page, the stored chat model, recent notes and the labels that have notes; returns the way to ignore them. */
  function start(user: string | null): () => void {
    if (!user) return () => {};
    userId = user;
    let current = true;
    void deps.readChatsPage(0).then(({ data: page }) => {
      if (current) set({ chats: page?.rows ?? [], hasMore: page?.full ?? false, loadingFirst: false });
    });
    void deps.readChatModel(user).then((stored) => {
      if (current && stored) set({ model: stored });
    });
    void deps.readRecentNotes(user).then((recentNotes) => current && set({ recentNotes }));
    void deps
      .readLabelsWithCounts()
      .then((labels) => current && set({ labelChoices: labels.filter((l) => (l.noteCount ?? 0) > 0) }));
    return () => {
      current = false;
    };
  }

  async function loadMore() {
    if (!state.hasMore || state.loadingMore) return;
    set({ loadingMore: true });
    const { data: page } = await deps.readChatsPage(state.chats.length);
    // A failed page stops the paging instead of asking again at once.
    set(
      page
        ? { chats: appendPage(state.chats, page.rows), hasMore: page.full, loadingMore: false }
        : { hasMore: false, loadingMore: false },
    );
  }

  /** Makes the conversation the open one with `fields`: its messages (unless the streaming answer made it), its context and its two feeds. */
  function open(chatId: string | null, fields: Partial<ChatState> = {}) {
    leaveFeeds?.();
    leaveFeeds = null;
    const at = ++opening;
    set({ ...fields, openId: chatId });
    if (!chatId) return;
    const current = () => at === opening;
    if (!createdByStream.has(chatId)) {
      void deps.readMessages(chatId).then(({ data: rows }) => {
        if (!current()) return;
        set(rows ? { messages: rows, loadingMessages: false } : { loadingMessages: false });
        scrollSoon(100);
      });
    }
    void deps
      .readChatContext(chatId)
      .then((context) => current() && set({ label: context.label, notes: context.notes }));
    leaveFeeds = followConversation(deps.subscribeToTables, chatId, {
      inserted: (row) => current() && inserted(row),
      updated: (row) => current() && updated(chatId, row),
    });
  }

  function inserted(row: ChatMessage) {
    const answering = row.role === "assistant" && !endedAnswers.has(row.id);
    set({
      messages: applyInsert(state.messages, row) ?? state.messages,
      ...(answering ? { streamingId: row.id } : {}),
    });
    scrollSoon(100);
  }

  /** A "chats" update of the open conversation; "idle" ends the sending state even without the stream's "done". */
  function updated(chatId: string, row: Partial<ChatRow>) {
    set({ chats: mergeUpdate(state.chats, chatId, row), ...(row.status === "idle" ? { sending: false } : {}) });
  }

  /** Opens a listed conversation by hand. */
  function openChat(chatId: string) {
    if (chatId === state.openId) return;
    // Even the conversation the streaming answer created is read again: the
    // messages shown meanwhile were another conversation's.
    createdByStream.delete(chatId);
    open(chatId, { messages: [], loadingMessages: true, streamingId: null });
  }

  function endStream(fields: Partial<ChatState>) {
    createdByStream.clear();
    set({ ...fields, streamingId: null, sending: false });
  }

  /** Streams the answer to a question already listed under `questionId`. */
  async function streamAnswer(text: string, questionId: string, chatId: string | null) {
    const { label, notes, model } = state;
    let answerId: string | null = null;
    let content = "";
    const handlers: StreamChatHandlers = {
      onMeta: (meta) => {
        answerId = meta.messageId;
        // The user may have moved to another conversation since asking: then only the list learns of this one.
        const shown = state.messages.some((m) => m.id === questionId);
        if (!chatId && meta.chatId) {
          set({ chats: withCreated(state.chats, meta, text, userId, label?.id ?? null) });
          if (shown) {
            createdByStream.add(meta.chatId);
            open(meta.chatId);
          }
        } else if (chatId && meta.title) {
          set({ chats: retitle(state.chats, chatId, meta.title) });
        }
        if (!shown) return;
        set({ streamingId: meta.messageId, messages: applyMeta(state.messages, questionId, meta) });
        scrollToEnd(true);
      },
      onDelta: (piece) => {
        if (!answerId) return;
        content += piece;
        set({ messages: setAnswer(state.messages, answerId, content, "streaming") });
        scrollToEnd(false);
      },
      onDone: () => {
        if (answerId) endedAnswers.add(answerId);
        const messages = answerId ? setAnswer(state.messages, answerId, content, "complete") : state.messages;
        endStream({ messages, chats: settleProcessing(state.chats) });
        scrollSoon(50);
      },
      onError: (error) => {
        console.error("[chat] stream error:", error);
        if (answerId) endedAnswers.add(answerId);
        endStream({
          messages: answerId
            ? setAnswer(state.messages, answerId, content, "error")
            : failQuestion(state.messages, questionId, error.message),
        });
      },
    };
    const request: StreamChatRequest = {
      chatId: chatId ?? undefined,
      message: text,
      labelId: label?.id,
      noteIds: !label && notes.length > 0 ? notes.map((note) => note.id) : undefined,
      modelId: await deps.requestModel(model),
    };
    await deps.streamChat(request, handlers);
  }

  /** Lists a new local question in the open conversation and streams its answer; the input is emptied. */
  function ask(text: string) {
    const chatId = state.openId;
    const question = localQuestion(text, chatId);
    set({ input: "", sending: true, messages: [...state.messages, question] });
    scrollSoon(0);
    void streamAnswer(text, question.id, chatId);
  }

  function send() {
    const text = state.input.trim();
    if (text && !state.sending) ask(text);
  }

  function retryQuestion(questionId: string) {
    const question = state.messages.find((m) => m.id === questionId);
    if (state.sending || !question) return;
    const { messages, id } = resendQuestion(state.messages, questionId);
    set({ sending: true, messages });
    void streamAnswer(question.content, id, state.openId);
  }

  function retryAnswer(answerId: string) {
    if (state.sending) return;
    const text = questionBefore(state.messages, answerId);
    if (text !== null) ask(text);
  }

  async function refresh() {
    const chatId = state.openId;
    if (!chatId || state.refreshing) return;
    set({ refreshing: true });
    const { data: rows } = await deps.readMessages(chatId);
    if (!rows || state.openId !== chatId) return set({ refreshing: false });
    const answering = rows.some((m) => m.role === "assistant" && m.status === "streaming");
    set({ messages: rows, refreshing: false, ...(answering ? {} : { sending: false, streamingId: null }) });
  }

  function newChat() {
    open(null, { messages: [], loadingMessages: false, input: "", streamingId: null, notes: [], label: null });
  }

  /** Deletes the conversation whole; on failure it stays listed. */
  async function removeChat(chatId: string) {
    const { error } = await deps.deleteChat(chatId);
    if (error) {
      console.error("[chat] could not delete the chat:", error);
      return;
    }
    set({ chats: state.chats.filter((chat) => chat.id !== chatId) });
    if (state.openId === chatId) open(null, { messages: [], loadingMessages: false });
  }

  // ---- context: chosen notes show the bar open for a moment; a label or typing folds it ----

  function chooseNotes(notes: ContextNote[]) {
    if (notes.length === 0) return set({ notes });
    clearTimeout(collapseTimer);
    collapseTimer = setTimeout(() => set({ collapsed: true }), COLLAPSE_AFTER_MS);
    set({ notes, label: null, collapsed: false });
  }

  function chooseLabel(label: ContextLabel | null) {
    if (!label) return set({ label });
    clearTimeout(collapseTimer);
    set({ label, notes: [], collapsed: true });
  }

  function setCollapsed(collapsed: boolean) {
    clearTimeout(collapseTimer);
    set({ collapsed });
  }

  function typeInput(input: string) {
    if (state.notes.length === 0 || state.collapsed) return set({ input });
    clearTimeout(collapseTimer);
    set({ input, collapsed: true });
  }

  /** A new conversation about one note, as the note page's "Ask" opens it. */
  function startWithNote(note: ContextNote) {
    newChat();
    set({ notes: [note] });
  }

  /** Shows the screen in `shown`; returns the way to take it away, which leaves the feeds and the pending fold. */
  function attach(shown: ChatView): () => void {
    view = shown;
    return () => {
      view = null;
      leaveFeeds?.();
      leaveFeeds = null;
      clearTimeout(collapseTimer);
    };
  }

  const actions = {
    loadMore,
    openChat,
    refresh,
    typeInput,
    setInput: (input: string) => set({ input }),
    send,
    retryQuestion,
    retryAnswer,
    newChat,
    removeChat,
    setModel: (model: string) => set({ model }),
    chooseNotes,
    chooseLabel,
    setCollapsed,
    startWithNote,
  };

  const snapshot = () => ({ ...state, ...actions });
  let value = snapshot();

  return {
    getValue: () => value,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    start,
    attach,
  };
}

type ChatController = ReturnType<typeof createChatController>;
export type ChatValue = ReturnType<ChatController["getValue"]>;
