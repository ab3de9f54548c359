// The note page's reads and writes of one note and its rows, and the keys its
// reads are kept under in the server state's cache. The note, its summaries
// and its tasks return `{ data, error }`; the markers and the share token of
// an original return what could be read.
import { BackendError, failedWith, type Result, settle, succeeded } from "../../common/server/result";
import { functionRequest } from "../../shell/authorisedRequest";
import { getBackendClient, requireUserSession } from "../../shell/backendClient";
import type { Marker } from "../transcript/transcript";
import type { NoteRow, SummaryRow, TaskRow } from "./types";

const client = () => getBackendClient();

export const noteKeys = {
  all: ["note"] as const,
  one: (id: string) => [...noteKeys.all, id] as const,
  row: (id: string) => [...noteKeys.one(id), "row"] as const,
  summaries: (id: string) => [...noteKeys.one(id), "summaries"] as const,
  tasks: (id: string) => [...noteKeys.one(id), "tasks"] as const,
  markers: (id: string) => [...noteKeys.one(id), "markers"] as const,
};

/**
 * The note with its main recording, or null when the backend replies that
 * there is none the user may read. The error tells that it could not be
 * asked or did not say (no reply, a server failure): that is no sign of a
 * missing note.
 */
export function readNote(id: string): Promise<Result<NoteRow | null>> {
  return settle(async () => {
    await requireUserSession();
    const { data, error, status } = await client().from("notes").select("*, audio_files(*)").eq("id", id).single();
    if (error && (status === 0 || status >= 500)) throw new BackendError(error);
    const row = data as NoteRow | null;
    return row ? { ...row, audio_files: row.audio_files ?? null } : null;
  });
}

/** The note's summaries, oldest first. */
export async function readSummaries(id: string): Promise<Result<SummaryRow[]>> {
  const { data, error } = await client()
    .from("note_summaries")
    .select("*, summary_templates(id, name)")
    .eq("note_id", id)
    .order("created_at", { ascending: true });
  return error ? failedWith(error) : succeeded((data ?? []) as SummaryRow[]);
}

/** The note's tasks by the time they are due. */
export async function readTasks(id: string): Promise<Result<TaskRow[]>> {
  const { data, error } = await client()
    .from("tasks")
    .select("*")
    .eq("note_id", id)
    .order("time_to_trigger", { ascending: true });
  return error ? failedWith(error) : succeeded((data ?? []) as TaskRow[]);
}

export async function readMarkers(id: string): Promise<Omit<Marker, "image_url">[]> {
  const { data } = await client()
    .from("recording_markers")
    .select("*")
    .eq("note_id", id)
    .order("timestamp_sec", { ascending: true });
  return (data ?? []) as Omit<Marker, "image_url">[];
}

/** The share token of the note a copied note came from, or null. */
export async function readSourceShareToken(sourceNoteId: string): Promise<string | null> {
  const { data } = await client()
    .from("note_shares")
    .select("share_token")
    .eq("note_id", sourceNoteId)
    .limit(1)
    .maybeSingle();
  return (data as { share_token: string | null } | null)?.share_token ?? null;
}

/**
 * Starts the backend's processing of a note (transcription and summaries),
 * or, with force, its retranscription.
 */
export function processNote(noteId: string, force = false): Promise<Result<null>> {
  return settle(async () => {
    const body: { noteId: string; force_retranscribe?: true } = { noteId };
    if (force) body.force_retranscribe = true;
    const response = await functionRequest("process-note", "keyAndBearer", { method: "POST", body });
    if (!response) throw new Error("Not authenticated");
    if (response.ok) return null;
    let reported: unknown;
    try {
      reported = await response.json();
    } catch {
      throw new Error(response.statusText);
    }
    const error = (reported as { error?: unknown } | null)?.error;
    throw new Error(typeof error === "string" && error ? error : `process-note failed (${response.status})`);
  });
}

/** Marks the note as being processed, as its first summary is made. */
export async function markProcessing(noteId: string): Promise<{ error: unknown }> {
  const { error } = await client()
    .from("notes")
    .update({ status: "processing", updated_at: new Date().toISOString() })
    .eq("id", noteId);
  return { error };
}

/** Has the backend make the note's summary from the template; throws when it could not be asked. */
export async function generateSummary(noteId: string, templateId: string): Promise<{ error: unknown }> {
  const { error } = await client().functions.invoke("generate-summary", { body: { noteId, templateId } });
  return { error };
}

export async function updateSummary(summaryId: string, values: { title: string; content: string }) {
  const { error } = await client().from("note_summaries").update(values).eq("id", summaryId);
  return { error };
}

export async function deleteSummary(summaryId: string) {
  const { error } = await client().from("note_summaries").delete().eq("id", summaryId);
  return { error };
}

/** Writes a task's new values; a failure is only logged. */
export async function writeTask(id: string, values: Partial<TaskRow>): Promise<void> {
  const { error } = await client().from("tasks").update(values).eq("id", id);
  if (error) console.warn("[note] task update failed:", error.message);
}
