// What a test may script for the named functions (POST /__test/script):
//   { function, noteId?, times? (default 1), and one of
//     status (+ body)        answered instead of the work; nothing is written
//     answer                 answered with 200 instead of the work
//     the work's results     process-note: transcript (segments), summary or
//                            summaries, tasks, title, outcome ("ready" or
//                            "failed"), delayMs; generate-summary: summary;
//                            calendar-auth: providerEmail, events (what the
//                            new connection's syncs find); calendar-sync:
//                            events (what this and later syncs find);
//                            task-management-auth: providerEmail, teams;
//                            task-management-push: providerTaskId, url;
//                            chat: deltas (the answer's pieces), error (the
//                            answer then fails with this message), lineEnd
//                            ("\n" or "\r\n"), chunkBytes (the stream after
//                            "meta" is written in pieces of this many bytes,
//                            cutting events and characters), delayMs (between
//                            writes) }
// There is no speech recognition, language model, calendar provider or task
// app here: without a script, processing finds no speech, writes no summary,
// the assistant says it is not there, a calendar holds no events, and what a
// task app would answer is a fixed stand-in.
import { json } from "../http.js";
import { checkedSegments } from "./transcripts.js";
import { UUID } from "./values.js";

const COMMON = ["function", "noteId", "times", "status", "body", "answer"];
const WORK = {
  "process-note": ["transcript", "summary", "summaries", "tasks", "title", "outcome", "delayMs"],
  "generate-summary": ["summary"],
  "merge-notes": [],
  speakers: [],
  "calendar-auth": ["providerEmail", "events"],
  "calendar-sync": ["events"],
  "task-management-auth": ["providerEmail", "teams"],
  "task-management-push": ["providerTaskId", "url"],
  chat: ["deltas", "error", "lineEnd", "chunkBytes", "delayMs"],
};
const URGENCIES = new Set(["critical", "high", "medium", "low"]);
const TASK_STATUSES = new Set(["pending", "triggered", "completed", "dismissed"]);

const SCRIPTABLE_FUNCTIONS = Object.keys(WORK);

const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const optionalText = (value, what) => {
  if (value !== undefined && value !== null && typeof value !== "string") throw new Error(`${what} must be text`);
  return value ?? null;
};

function checkedSummary(value, i) {
  if (!isObject(value) || typeof value.content !== "string")
    throw new Error(`summary ${i} needs a content (markdown text)`);
  return {
    title: optionalText(value.title, "a summary's title"),
    content: value.content,
    templateId: optionalText(value.templateId, "a summary's templateId"),
  };
}

function checkedTask(value, i) {
  if (!isObject(value) || typeof value.description !== "string") throw new Error(`task ${i} needs a description`);
  if (value.urgency !== undefined && !URGENCIES.has(value.urgency))
    throw new Error(`task ${i}: urgency is critical, high, medium or low`);
  if (value.status !== undefined && !TASK_STATUSES.has(value.status))
    throw new Error(`task ${i}: status is pending, triggered, completed or dismissed`);
  return {
    description: value.description,
    context: optionalText(value.context, "a task's context"),
    urgency: value.urgency ?? "medium",
    status: value.status ?? "pending",
    time_to_trigger: optionalText(value.time_to_trigger, "a task's time_to_trigger"),
  };
}

const EVENT_FIELDS = [
  "id",
  "title",
  "start_time",
  "end_time",
  "all_day",
  "location",
  "conference_url",
  "attendees",
  "is_cancelled",
];

function checkedEvent(value, i) {
  if (!isObject(value)) throw new Error(`event ${i} is a JSON object`);
  const unknown = Object.keys(value).filter((key) => !EVENT_FIELDS.includes(key));
  if (unknown.length) throw new Error(`event ${i} takes no ${unknown.join(", ")}`);
  if (value.id !== undefined && (typeof value.id !== "string" || !UUID.test(value.id)))
    throw new Error(`event ${i}: id must be an id`);
  for (const key of ["start_time", "end_time"]) {
    if (typeof value[key] !== "string" || Number.isNaN(Date.parse(value[key])))
      throw new Error(`event ${i} needs a ${key} (ISO time)`);
  }
  for (const key of ["all_day", "is_cancelled"]) {
    if (value[key] !== undefined && typeof value[key] !== "boolean")
      throw new Error(`event ${i}: ${key} is true or false`);
  }
  if (value.attendees !== undefined && value.attendees !== null && !Array.isArray(value.attendees))
    throw new Error(`event ${i}: attendees must be a list`);
  return {
    id: value.id?.toLowerCase() ?? null,
    title: optionalText(value.title, "an event's title"),
    start_time: value.start_time,
    end_time: value.end_time,
    all_day: value.all_day ?? false,
    location: optionalText(value.location, "an event's location"),
    conference_url: optionalText(value.conference_url, "an event's conference_url"),
    attendees: value.attendees ?? null,
    is_cancelled: value.is_cancelled ?? false,
  };
}

function checkedTeam(value, i) {
  if (!isObject(value) || [value.id, value.key, value.name].some((part) => typeof part !== "string" || part === "")) {
    throw new Error(`team ${i} needs an id, a key and a name (text)`);
  }
  return { id: value.id, key: value.key, name: value.name };
}

function checkedChatScript(given) {
  const chat = {};
  if (given.noteId !== undefined) throw new Error("chat takes no noteId in a script");
  if (given.deltas !== undefined) {
    if (!Array.isArray(given.deltas) || given.deltas.some((text) => typeof text !== "string"))
      throw new Error("deltas must be a list of texts");
    chat.deltas = given.deltas;
  }
  if (given.error !== undefined) chat.error = optionalText(given.error, "error") ?? "";
  if (given.lineEnd !== undefined && given.lineEnd !== "\n" && given.lineEnd !== "\r\n")
    throw new Error('lineEnd is "\\n" or "\\r\\n"');
  chat.lineEnd = given.lineEnd ?? "\n";
  if (given.chunkBytes !== undefined && (!Number.isSafeInteger(given.chunkBytes) || given.chunkBytes < 1))
    throw new Error("chunkBytes must be a whole number above 0");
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
    if (given.status !== undefined && given.answer !== undefined)
      throw new Error("give status (and body) or answer, not both");
    if (WORK[name].some((key) => given[key] !== undefined))
      throw new Error("a scripted answer replaces the work: give no results with it");
    if (given.answer !== undefined) return { ...script, status: 200, body: given.answer };
    if (!Number.isSafeInteger(given.status) || given.status < 200 || given.status > 599)
      throw new Error("status must be an HTTP status from 200 to 599");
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
  if (given.events !== undefined) {
    if (!Array.isArray(given.events)) throw new Error("events must be a list");
    script.events = given.events.map(checkedEvent);
  }
  if (given.providerEmail !== undefined) script.providerEmail = optionalText(given.providerEmail, "providerEmail");
  if (given.title !== undefined) script.title = optionalText(given.title, "title");
  for (const key of ["providerTaskId", "url"])
    if (given[key] !== undefined) script[key] = optionalText(given[key], key);
  if (given.teams !== undefined) {
    if (!Array.isArray(given.teams)) throw new Error("teams must be a list");
    script.teams = given.teams.map(checkedTeam);
  }
  if (given.outcome !== undefined && given.outcome !== "ready" && given.outcome !== "failed")
    throw new Error('outcome is "ready" or "failed"');
  script.outcome = given.outcome ?? "ready";
  if (
    given.delayMs !== undefined &&
    (!Number.isSafeInteger(given.delayMs) || given.delayMs < 0 || given.delayMs > 600_000)
  ) {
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
