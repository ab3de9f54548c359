// The one module of the feed that talks to the backend: its reads and writes
// of "notes", "audio_files" and "tasks", and the keys of its reads in the
// server state's cache. Each returns `{ data, error }`, except the archiving,
// whose failures are not reported.
import { functionFailure } from "../../common/server/functionFailure";
import { DONE, failedWith, type Result, settle, throwIfFailed } from "../../common/server/result";
import { getBackendClient, requireUserSession } from "../../shell/backendClient";
import type { Label } from "../labels/labelsApi";
import type { FeedNote, TaskCount, ViewMode } from "./types";

export const PAGE_SIZE = 20;

export const feedKeys = {
  all: ["feed"] as const,
  notes: (userId: string | null, view: ViewMode) => [...feedKeys.all, "notes", userId, view] as const,
  searches: (userId: string | null, view: ViewMode) => [...feedKeys.all, "search", userId, view] as const,
  search: (userId: string | null, view: ViewMode, text: string) => [...feedKeys.searches(userId, view), text] as const,
  tasks: (userId: string) => [...feedKeys.all, "tasks", userId] as const,
  tasksOf: (userId: string, noteId: string) => [...feedKeys.tasks(userId), noteId] as const,
  lengths: (audioIds: readonly string[]) => [...feedKeys.all, "recording-lengths", ...audioIds] as const,
  upcoming: () => [...feedKeys.all, "upcoming"] as const,
  calendarConnected: () => [...feedKeys.all, "calendar-connected"] as const,
};
const SEARCH_LIMIT = 50;
const FEED_SELECT = "*, audio_files(*), note_calendar_events(calendar_events(title)), note_labels(labels(*))";

interface FeedRow extends Record<string, unknown> {
  note_calendar_events?: Array<{ calendar_events: { title: string | null } | null }> | null;
  note_labels?: Array<{ labels: Label | null }> | null;
}

/** A row of the feed's select as a feed note: the first linked event's title and the labels, the link arrays dropped. */
function mapFeedRow(row: FeedRow): FeedNote {
  const { note_calendar_events: events, note_labels: links, ...note } = row;
  return {
    ...note,
    audio_files: (note.audio_files as FeedNote["audio_files"]) ?? null,
    linked_event_title: events?.[0]?.calendar_events?.title ?? null,
    labels: (links ?? []).map((link) => link.labels).filter((label): label is Label => Boolean(label)),
  } as FeedNote;
}

/** A note as a realtime insert carries it: the row alone, without its embedded records. */
export function noteFromChange(row: Record<string, unknown>): FeedNote {
  return mapFeedRow({ audio_files: null, ...row });
}

/** Where a loaded page ends in the feed's order; the next page starts after it. */
export interface FeedCursor {
  recorded_at: string | null;
  created_at: string;
  id: string;
}

export const cursorAt = (note: FeedNote): FeedCursor => ({
  recorded_at: note.recorded_at,
  created_at: note.created_at ?? "",
  id: note.id,
});

// Times as the backend wrote them (to the microsecond), quoted for the filter grammar.
const quoted = (value: string) => `"${value}"`;

/**
 * The rows after the cursor in the feed's order: recorded_at descending with
 * nulls last, then created_at, then id, both descending (the id only settles
 * ties). Pages follow the last row shown rather than a count of rows, so
 * notes that arrive or leave meanwhile neither shift a note out of the next
 * page nor into it twice.
 */
function afterCursor({ recorded_at, created_at, id }: FeedCursor): string {
  const created = `created_at.lt.${quoted(created_at)},and(created_at.eq.${quoted(created_at)},id.lt.${id})`;
  if (recorded_at === null) return `and(recorded_at.is.null,or(${created}))`;
  const recorded = quoted(recorded_at);
  return `recorded_at.lt.${recorded},recorded_at.is.null,and(recorded_at.eq.${recorded},or(${created}))`;
}

function feedQuery(userId: string, view: ViewMode) {
  const query = getBackendClient().from("notes").select(FEED_SELECT).eq("user_id", userId);
  const inView = view === "active" ? query.is("archived_at", null) : query.not("archived_at", "is", null);
  return inView
    .order("recorded_at", { ascending: false, nullsFirst: false })
    .order("created_at", { ascending: false })
    .order("id", { ascending: false });
}

/** The 20 rows of the view after the cursor, or its first 20. */
export function loadFeedPage(userId: string, view: ViewMode, after: FeedCursor | null): Promise<Result<FeedNote[]>> {
  return settle(async () => {
    await requireUserSession();
    const query = feedQuery(userId, view);
    const { data, error } = await (after ? query.or(afterCursor(after)) : query).limit(PAGE_SIZE);
    throwIfFailed(error);
    return ((data ?? []) as FeedRow[]).map(mapFeedRow);
  });
}

/**
 * A pattern matching titles that contain the text as typed. Percent signs,
 * underscores and backslashes are escaped; "*" is the filter grammar's own
 * wildcard and cannot be escaped, so it stands as one character of any kind
 * and `containsText` settles it.
 */
function containsPattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, "\\$&").replaceAll("*", "_")}%`;
}

const containsText = (text: string) => {
  const needle = text.toLowerCase();
  return (note: FeedNote) => (note.title ?? "").toLowerCase().includes(needle);
};

/** Up to 50 notes of the view whose title contains the text, ignoring case. */
export function searchFeed(userId: string, view: ViewMode, text: string): Promise<Result<FeedNote[]>> {
  return settle(async () => {
    await requireUserSession();
    const { data, error } = await feedQuery(userId, view).ilike("title", containsPattern(text)).limit(SEARCH_LIMIT);
    throwIfFailed(error);
    const notes = ((data ?? []) as FeedRow[]).map(mapFeedRow);
    return text.includes("*") ? notes.filter(containsText(text)) : notes;
  });
}

/** The stored lengths of some recordings, by audio file id (null where none is stored). */
export function loadRecordingLengths(audioIds: readonly string[]): Promise<Result<Map<string, number | null>>> {
  return settle(async () => {
    const { data, error } = await getBackendClient()
      .from("audio_files")
      .select("id, duration_sec")
      .in("id", [...audioIds]);
    throwIfFailed(error);
    const rows = (data ?? []) as Array<{ id: string; duration_sec: number | null }>;
    return new Map(rows.map((row) => [row.id, row.duration_sec]));
  });
}

/** One note's open and completed tasks: how many (null for none), and which they are. */
export interface NoteTasks {
  count: TaskCount | null;
  taskIds: readonly string[];
}

/** Open and completed tasks of the given notes, in one request; every note asked for has its entry. */
function loadNoteTasks(userId: string, noteIds: readonly string[]): Promise<Result<Map<string, NoteTasks>>> {
  return settle(async () => {
    const { data, error } = await getBackendClient()
      .from("tasks")
      .select("id, note_id, status")
      .eq("user_id", userId)
      .in("note_id", [...noteIds])
      .in("status", ["pending", "triggered", "completed"]);
    throwIfFailed(error);
    const byNote = new Map<string, { count: TaskCount; taskIds: string[] }>();
    for (const { id, note_id, status } of (data ?? []) as Array<{ id: string; note_id: string; status: string }>) {
      const tasks = byNote.get(note_id) ?? { count: { done: 0, total: 0 }, taskIds: [] };
      tasks.count.total += 1;
      if (status === "completed") tasks.count.done += 1;
      tasks.taskIds.push(id);
      byNote.set(note_id, tasks);
    }
    return new Map(noteIds.map((id) => [id, byNote.get(id) ?? { count: null, taskIds: [] }]));
  });
}

interface TasksAsked {
  noteId: string;
  answer: (tasks: NoteTasks) => void;
  fail: (error: unknown) => void;
}
const tasksAsked = new Map<string, TasksAsked[]>();

async function sendTasksAsked(userId: string) {
  const asked = tasksAsked.get(userId) ?? [];
  tasksAsked.delete(userId);
  const { data, error } = await loadNoteTasks(userId, [...new Set(asked.map((one) => one.noteId))]);
  for (const one of asked) {
    const tasks = data?.get(one.noteId);
    if (tasks) one.answer(tasks);
    else one.fail(error ?? new Error("The tasks could not be read."));
  }
}

/**
 * One note's tasks. The notes asked for in the same turn (a page shown, a
 * search's results) go out together, as one request.
 */
export function loadTasksOfNote(userId: string, noteId: string): Promise<NoteTasks> {
  return new Promise((answer, fail) => {
    let asked = tasksAsked.get(userId);
    if (!asked) {
      asked = [];
      tasksAsked.set(userId, asked);
      setTimeout(() => void sendTasksAsked(userId), 0);
    }
    asked.push({ noteId, answer, fail });
  });
}

/** Archives (a time) or unarchives (null) the notes, in one request; failures are not reported. */
export async function setArchived(noteIds: readonly string[], archivedAt: string | null): Promise<void> {
  if (noteIds.length === 0) return;
  await getBackendClient()
    .from("notes")
    .update({ archived_at: archivedAt })
    .in("id", [...noteIds])
    .then(
      () => undefined,
      () => undefined,
    );
}

/** Combines the notes, in the given order, into a new note ("merge-notes"); a failure carries the backend's text. */
export async function mergeNotes(noteIds: readonly string[]): Promise<Result<null>> {
  try {
    const { error } = await getBackendClient().functions.invoke("merge-notes", { body: { noteIds } });
    return error ? failedWith(await functionFailure(error)) : DONE;
  } catch (failure) {
    return failedWith(failure);
  }
}
