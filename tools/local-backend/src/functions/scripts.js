// What a test may script for the named functions (POST /__test/script):
//   { function, noteId?, times? (default 1), and one of
//     status (+ body)        answered instead of the work; nothing is written
//     answer                 answered with 200 instead of the work
//     the work's results     process-note: transcript (segments), summary or
//                            summaries, tasks, title, outcome ("ready" or
//                            "failed"), delayMs; generate-summary: summary;
//                            chat: deltas (the answer's pieces), error (the
//                            answer then fails with this message), lineEnd
//                            ("\n" or "\r\n"), chunkBytes (the stream after
//                            "meta" is written in pieces of this many bytes,
//                            cutting events and characters), delayMs (between
//                            writes) }
// There is no speech recognition or language model here: without a script,
// processing finds no speech, writes no summary and the assistant says it
// is not there.
import { json } from "../http.js";
import { checkedSegments } from "./transcripts.js";

const COMMON = ["function", "noteId", "times", "status", "body", "answer"];
const WORK = {
  "process-note": ["transcript", "summary", "summaries", "tasks", "title", "outcome", "delayMs"],
  "generate-summary": ["summary"],
  "merge-notes": [],
  speakers: [],
  chat: ["deltas", "error", "lineEnd", "chunkBytes", "delayMs"],
};
const URGENCIES = new Set(["critical", "high", "medium", "low"]);
const TASK_STATUSES = new Set(["pending", "triggered", "completed", "dismissed"]);

export const SCRIPTABLE_FUNCTIONS = Object.keys(WORK);

const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const optionalText = (value, what) => {
  if (value !== undefined && value !== null && typeof value !== "string") throw new Error(`${what} must be text`);
  return value ?? null;
};

function checkedSummary(value, i) {
  if (!isObject(value) || typeof value.content !== "string") throw new Error(`summary ${i} needs a content (markdown text)`);
  return { title: optionalText(value.title, "a summary's title"), content: value.content, templateId: optionalText(value.templateId, "a summary's templateId") };
}

function checkedTask(value, i) {
  if (!isObject(value) || typeof value.description !== "string") throw new Error(`task ${i} needs a description`);
  if (value.urgency !== undefined && !URGENCIES.has(value.urgency)) throw new Error(`task ${i}: urgency is critical, high, medium or low`);
  if (value.status !== undefined && !TASK_STATUSES.has(value.status)) throw new Error(`task ${i}: status is pending, triggered, completed or dismissed`);
  return {
    description: value.description,
    context: optionalText(value.context, "a task's context"),
    urgency: value.urgency ?? "medium",
    status: value.status ?? "pending",
    time_to_trigger: optionalText(value.time_to_trigger, "a task's time_to_trigger"),
  };
}

function checkedChatScript(given) {
  const chat = {};
  if (given.noteId !== undefined) throw new Error("chat takes no noteId in a script");
  if (given.deltas !== undefined) {
    if (!Array.isArray(given.deltas) || given.deltas.some((text) => typeof text !== "string")) throw new Error("deltas must be a list of texts");
    chat.deltas = given.deltas;
  }
  if (given.error !== undefined) chat.error = optionalText(given.error, "error") ?? "";
  if (given.lineEnd !== undefined && given.lineEnd !== "\n" && given.lineEnd !== "\r\n") throw new Error('lineEnd is "\\n" or "\\r\\n"');
  chat.lineEnd = given.lineEnd ?? "\n";
  if (given.chunkBytes !== undefined && (!Number.isSafeInteger(given.chunkBytes) || given.chunkBytes < 1)) throw new Error("chunkBytes must be a whole number above 0");
  if (given.chunkBytes !== undefined) chat.chunkBytes = given.chunkBytes;
  return chat;
}

/** The script as functions read it; throws an Error whose message says what is wrong. */
export function checkedScript(given) {
  if (!isObject(given)) throw new Error("a script is a JSON object");
  const name = given.function;
  if (!Object.hasOwn(WORK, name)) throw new Error(`function must be one of ${SCRIPTABLE_FUNCTIONS.join(", ")}`);
  const unknown = Object.keys(given).filter((key) => !COMMON.includes(key) && !WORK[name].includes(key));
  if (unknown.length) throw new Error(`${name} takes no ${unknown.join(", ")} in a script`);
  const script = { function: name, noteId: optionalText(given.noteId, "noteId"), times: given.times ?? 1 };
  if (!Number.isSafeInteger(script.times) || script.times < 1) throw new Error("times must be a whole number above 0");
  const answers = given.status !== undefined || given.answer !== undefined;
  if (answers) {
    if (given.status !== undefined && given.answer !== undefined) throw new Error("give status (and body) or answer, not both");
    if (WORK[name].some((key) => given[key] !== undefined)) throw new Error("a scripted answer replaces the work: give no results with it");
    if (given.answer !== undefined) return { ...script, status: 200, body: given.answer };
    if (!Number.isSafeInteger(given.status) || given.status < 200 || given.status > 599) throw new Error("status must be an HTTP status from 200 to 599");
    return { ...script, status: given.status, body: given.body ?? {} };
  }
  if (given.transcript !== undefined) script.transcript = checkedSegments(given.transcript);
  const summaries = given.summaries ?? (given.summary !== undefined ? [given.summary] : undefined);
  if (summaries !== undefined) {
    if (!Array.isArray(summaries)) throw new Error("summaries must be a list");
    script.summaries = summaries.map(checkedSummary);
  }
  if (given.tasks !== undefined) {
    if (!Array.isArray(given.tasks)) throw new Error("tasks must be a list");
    script.tasks = given.tasks.map(checkedTask);
  }
  if (given.title !== undefined) script.title = optionalText(given.title, "title");
  if (given.outcome !== undefined && given.outcome !== "ready" && given.outcome !== "failed") throw new Error('outcome is "ready" or "failed"');
  script.outcome = given.outcome ?? "ready";
  if (given.delayMs !== undefined && (!Number.isSafeInteger(given.delayMs) || given.delayMs < 0 || given.delayMs > 600_000)) {
    throw new Error("delayMs must be a whole number of milliseconds from 0 to 600000");
  }
  if (given.delayMs !== undefined) script.delayMs = given.delayMs;
  if (name === "chat") Object.assign(script, checkedChatScript(given));
  return script;
}

/** The answer a script gives instead of the work, or null when it scripts the work's results. */
export function scriptedAnswer(script) {
  return script && script.status !== undefined ? json(script.status, script.body) : null;
}
