// The client of the backend's "chat" function: posts one question and hands
// the answer's server-sent events to the caller as they arrive. It never
// throws; every failure reaches onError, except a cancellation while the
// answer is being read, which ends the stream silently.
import { asError } from "../../common/server/asError";
import { functionRequest } from "../../shell/authorisedRequest";
import { parseEvent, type StreamEvent, takeEvents } from "./sseEvents";

export interface ChatMeta {
  chatId: string;
  messageId: string;
  title?: string;
  model: { id: string; provider: string };
}

export interface StreamChatRequest {
  chatId?: string;
  message: string;
  labelId?: string;
  noteIds?: string[];
  modelId?: string;
  signal?: AbortSignal;
}

export interface StreamChatHandlers {
  onMeta?: (meta: ChatMeta) => void;
  onDelta?: (text: string) => void;
  onDone?: () => void;
  onError?: (error: Error) => void;
}

/**
 * The JSON body of the request: keys absent when not given.
 * @internal
 */
export function chatRequestBody(request: StreamChatRequest): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  if (request.chatId) body.chatId = request.chatId;
  body.message = request.message;
  if (request.labelId) body.labelId = request.labelId;
  else if (request.noteIds && request.noteIds.length > 0) body.noteIds = request.noteIds;
  if (request.modelId) body.modelId = request.modelId;
  return body;
}

function dispatch(event: StreamEvent, handlers: StreamChatHandlers) {
  const data = event.data as Record<string, unknown> | null;
  switch (event.name) {
    case "meta":
      handlers.onMeta?.(data as unknown as ChatMeta);
      break;
    case "delta":
      if (data && typeof data.text === "string") handlers.onDelta?.(data.text);
      break;
    case "done":
      handlers.onDone?.();
      break;
    case "error": {
      const message = data && typeof data.message === "string" ? data.message : "";
      handlers.onError?.(new Error(message || "stream error"));
      break;
    }
  }
}

/**
 * A request the backend replied to with a failure status (a refusal among them).
 * @public Exported for the sharing chat's test, which imports it in a way knip does not follow.
 */
export class ChatRequestError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "ChatRequestError";
    this.status = status;
  }
}

/** True when the backend refused the question: the caller may not ask about what it names. */
export const isChatRefusal = (error: Error) =>
  error instanceof ChatRequestError && (error.status === 403 || error.status === 404);

async function failureText(response: Response): Promise<string> {
  const body = await response.text().catch(() => "");
  return `Chat request failed (${response.status}): ${body || response.statusText}`;
}

export async function streamChat(request: StreamChatRequest, handlers: StreamChatHandlers = {}): Promise<void> {
  let response: Response | null;
  try {
    response = await functionRequest("chat", "bearer", {
      method: "POST",
      headers: { Accept: "text/event-stream" },
      body: chatRequestBody(request),
      signal: request.signal,
    });
  } catch (error) {
    handlers.onError?.(asError(error));
    return;
  }
  if (!response) {
    handlers.onError?.(new Error("Not authenticated"));
    return;
  }
  if (!response.ok) {
    handlers.onError?.(new ChatRequestError(response.status, await failureText(response)));
    return;
  }
  if (!response.body) {
    handlers.onError?.(new Error("Server did not return a streaming body"));
    return;
  }

  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffer = "";
  const handle = (text: string) => {
    const event = parseEvent(text);
    if (event) dispatch(event, handlers);
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      const { events, rest } = takeEvents(buffer);
      buffer = rest;
      events.forEach(handle);
    }
    buffer += decoder.decode();
    const { events, rest } = takeEvents(buffer);
    events.forEach(handle);
    if (rest.length > 0) handle(rest);
  } catch (error) {
    if (!request.signal?.aborted) handlers.onError?.(asError(error));
  } finally {
    reader.releaseLock();
  }
}
