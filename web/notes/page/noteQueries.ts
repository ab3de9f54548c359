// The note page's reads of one note and its rows. The note, its summaries
// and its tasks return `{ data, error }`; the markers and the share token of
// an original return what could be read.
import { BackendError, failedWith, type Result, settle, succeeded } from "../../common/server/result";
import { getBackendClient, requireUserSession } from "../../shell/backendClient";
import type { Marker } from "../transcript/transcript";
import type { NoteRow, SummaryRow, TaskRow } from "./types";

const client = () => getBackendClient();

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
