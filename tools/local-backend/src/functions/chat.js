// "chat": the assistant answers a question about the caller's notes as a
// server-sent event stream: "meta" (the conversation, the answer's message
// id, a title for a new conversation, the model), "delta" pieces of the
// answer, then "done" or "error". The question and the answer are stored
// rows, and the chat is "processing" while the answer is written, so that
// realtime shows both. A question may be about notes the caller may read:
// their own and those shared with them (sharing.js). There is no language
// model here: unless a test scripts the answer, it says in one sentence that
// there is no assistant.
import { Readable } from "node:stream";
import { setTimeout as sleep } from "node:timers/promises";
import { scriptedAnswer } from "./scripts.js";
import { countReadableNotes } from "./sharing.js";
import { idOf, refused, textOf } from "./values.js";

/** @internal */
export const NO_ASSISTANT_ANSWER =
  "No assistant is available in the local backend, so this question cannot be answered here.";
const TITLE_CHARS = 50;

function checkedRequest(body) {
  const message = textOf(body.message, "message");
  const chatId = body.chatId === undefined || body.chatId === null ? null : idOf(body.chatId, "chatId");
  const labelId = body.labelId === undefined || body.labelId === null ? null : idOf(body.labelId, "labelId");
  if (body.noteIds !== undefined && body.noteIds !== null && !Array.isArray(body.noteIds))
    throw refused(400, "noteIds must be a list of ids");
  const noteIds = [...new Set((body.noteIds ?? []).map((id) => idOf(id, "noteIds")))];
  if (body.modelId !== undefined && body.modelId !== null && typeof body.modelId !== "string")
    throw refused(400, "modelId must be text");
  const modelId = body.modelId && body.modelId !== "auto" ? body.modelId : null;
  return { message, chatId, labelId, noteIds, modelId };
}

/** The text of one event, with the stream's line end. */
const eventText = (name, data, lineEnd) => `event: ${name}${lineEnd}data: ${JSON.stringify(data)}${lineEnd}${lineEnd}`;

/** The writes that carry the events: one per event, or pieces of `chunkBytes` bytes (cutting characters). */
function pieces(events, chunkBytes) {
  if (!chunkBytes) return events.map((text) => Buffer.from(text));
  const all = Buffer.from(events.join(""));
  const cut = [];
  for (let at = 0; at < all.length; at += chunkBytes) cut.push(all.subarray(at, at + chunkBytes));
  return cut;
}

export function chatFunctions({ db, scripts }) {
  async function modelFor(tx, modelId) {
    const { rows } = modelId
      ? await tx.query("select id, provider from public.llm_models where id = $1 and enabled", [modelId])
      : await tx.query(
          "select id, provider from public.llm_models where enabled and 'chat' = any(use_cases) order by sort_order, id limit 1",
        );
    if (modelId && rows.length === 0) throw refused(400, "Unknown model");
    return rows[0] ?? { id: "auto", provider: null };
  }

  async function checkContext(tx, userId, { labelId, noteIds }) {
    if (labelId) {
      const { rows } = await tx.query("select 1 from public.labels where id = $1 and user_id = $2", [labelId, userId]);
      if (rows.length === 0) throw refused(404, "Label not found");
    }
    if (noteIds.length && (await countReadableNotes(tx, userId, noteIds)).readable !== noteIds.length)
      throw refused(404, "Note not found");
  }

  /** A conversation goes on only while its caller may still read each of its notes that still exists. */
  async function checkStoredContext(tx, userId, chatId) {
    const { rows } = await tx.query(
      "select coalesce(note_ids, case when note_id is null then '{}' else array[note_id] end) as note_ids from public.chats where id = $1 and user_id = $2 for update",
      [chatId, userId],
    );
    if (rows.length === 0) throw refused(404, "Chat not found");
    const { existing, readable } = await countReadableNotes(tx, userId, rows[0].note_ids);
    if (readable !== existing) throw refused(404, "Note not found");
  }

  /** Stores the question, the empty answer and the chat's new state; returns what "meta" says. */
  async function begin(userId, request) {
    return db.transaction(async (tx) => {
      const model = await modelFor(tx, request.modelId);
      let chatId = request.chatId;
      let title;
      if (chatId) {
        await checkStoredContext(tx, userId, chatId);
        await tx.query(
          "update public.chats set status = 'processing', model_id = $2, updated_at = now() where id = $1",
          [chatId, model.id],
        );
      } else {
        await checkContext(tx, userId, request);
        title = Array.from(request.message.trim()).slice(0, TITLE_CHARS).join("").trimEnd();
        const { rows } = await tx.query(
          "insert into public.chats (user_id, title, note_ids, label_id, status, model_id) values ($1, $2, $3, $4, 'processing', $5) returning id",
          [
            userId,
            title,
            request.noteIds.length && !request.labelId ? request.noteIds : null,
            request.labelId,
            model.id,
          ],
        );
        chatId = rows[0].id;
      }
      await tx.query(
        "insert into public.chat_messages (chat_id, user_id, role, content, status) values ($1, $2, 'user', $3, 'complete')",
        [chatId, userId, request.message],
      );
      const { rows } = await tx.query(
        "insert into public.chat_messages (chat_id, user_id, role, content, status, model_id, provider) values ($1, $2, 'assistant', '', 'streaming', $3, $4) returning id",
        [chatId, userId, model.id, model.provider],
      );
      return { chatId, messageId: rows[0].id, ...(title !== undefined ? { title } : {}), model };
    });
  }

  async function finish(meta, content, status) {
    await db.transaction(async (tx) => {
      await tx.query(
        "update public.chat_messages set content = $2, status = $3 where id = $1 and status = 'streaming'",
        [meta.messageId, content, status],
      );
      await tx.query("update public.chats set status = 'idle', updated_at = now() where id = $1", [meta.chatId]);
    });
  }

  async function* answerStream(meta, script) {
    const lineEnd = script?.lineEnd ?? "\n";
    const deltas = script?.deltas ?? (script ? [] : [NO_ASSISTANT_ANSWER]);
    const failure = script?.error;
    const content = deltas.join("");
    let finished = false;
    try {
      yield Buffer.from(eventText("meta", meta, lineEnd));
      const events = deltas.map((text) => eventText("delta", { text }, lineEnd));
      events.push(
        failure === undefined ? eventText("done", {}, lineEnd) : eventText("error", { message: failure }, lineEnd),
      );
      const writes = pieces(events, script?.chunkBytes);
      for (const [i, piece] of writes.entries()) {
        if (script?.delayMs) await sleep(script.delayMs);
        // The rows are final before the last write, so that a caller who read the whole stream reads them too.
        if (i === writes.length - 1) {
          await finish(meta, content, failure === undefined ? "complete" : "error");
          finished = true;
        }
        yield piece;
      }
    } finally {
      // A caller who went away before the answer was stored leaves no answer "streaming" for ever.
      if (!finished) {
        await finish(meta, "", "error").catch((error) =>
          console.error(`[local-backend] chat ${meta.chatId} could not be closed:`, error?.message ?? error),
        );
      }
    }
  }

  async function chat({ body, caller }) {
    const request = checkedRequest(body);
    const script = scripts?.take("chat") ?? null;
    const answer = scriptedAnswer(script);
    if (answer) return answer;
    const meta = await begin(caller.userId, request);
    return {
      status: 200,
      headers: {
        "Content-Type": "text/event-stream; charset=utf-8",
        "Cache-Control": "no-cache",
        "X-Accel-Buffering": "no",
      },
      stream: Readable.from(answerStream(meta, script), { objectMode: false }),
    };
  }

  return { chat: { handler: chat, needsUser: true, sessionOnly: true } };
}
