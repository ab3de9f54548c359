// Deleting a note, and deleting a note's recording alone. The note's row goes
// first: only once it is gone are the audio objects that no other note uses
// removed (best effort), so a failed delete never leaves a note without its
// recording.
import { getBackendClient } from "../shell/backendClient";
import { BackendError } from "./backendError";

export interface DeleteResult {
  error: Error | null;
}

const AUDIO_BUCKET = "audio";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const failed = (error: { message?: string; code?: string } | null | undefined): DeleteResult => ({
  error: error ? new BackendError(error) : null,
});

/** The stored object and its siblings of other formats: the path, then ".asr", ".ogg" and ".mp3" beside it. */
export function audioObjectVariants(path: string): string[] {
  const slash = path.lastIndexOf("/");
  const dot = path.lastIndexOf(".");
  const stem = dot > slash ? path.slice(0, dot) : path;
  return [...new Set([path, `${stem}.asr`, `${stem}.ogg`, `${stem}.mp3`])];
}

/** Whether a note other than this one still uses the audio file; an unanswered question counts as yes. */
async function usedElsewhere(audioFileId: string, noteId: string): Promise<boolean> {
  if (!UUID.test(audioFileId)) return true;
  try {
    const { data, error } = await getBackendClient()
      .from("notes")
      .select("id")
      .neq("id", noteId)
      .or(`audio_file_id.eq.${audioFileId},audio_file_ids.cs.{${audioFileId}}`)
      .limit(1);
    return Boolean(error) || (data ?? []).length > 0;
  } catch {
    return true;
  }
}

async function removeUnsharedAudio(noteId: string, audioFileIds: string[]): Promise<void> {
  const shared = await Promise.all(audioFileIds.map((id) => usedElsewhere(id, noteId)));
  const unshared = audioFileIds.filter((_, index) => !shared[index]);
  if (unshared.length === 0) return;
  try {
    const client = getBackendClient();
    const { data } = await client.from("audio_files").select("id, storage_path").in("id", unshared);
    const paths = ((data ?? []) as { storage_path: string | null }[]).flatMap((row) => (row.storage_path ? audioObjectVariants(row.storage_path) : []));
    if (paths.length > 0) await client.storage.from(AUDIO_BUCKET).remove([...new Set(paths)]);
    await client.from("audio_files").delete().in("id", unshared);
  } catch {
    // Best effort: the note is gone either way.
  }
}

/** Deletes the note, then the audio objects and records that no other note shares. */
export async function deleteNote(noteId: string): Promise<DeleteResult> {
  const client = getBackendClient();
  const read = await client.from("notes").select("audio_file_id, audio_file_ids").eq("id", noteId).maybeSingle();
  if (read.error) return failed(read.error);
  const row = read.data as { audio_file_id: string | null; audio_file_ids: string[] | null } | null;
  const audioFileIds = [...new Set([row?.audio_file_id, ...(row?.audio_file_ids ?? [])].filter((id): id is string => Boolean(id)))];

  const { error } = await client.from("notes").delete().eq("id", noteId);
  if (error) return failed(error);
  await removeUnsharedAudio(noteId, audioFileIds);
  return { error: null };
}

/** Removes a note's recording from storage and marks its record deleted; the note and its transcript stay. */
export async function deleteNoteAudio(audioFileId: string, storagePath: string): Promise<DeleteResult> {
  const client = getBackendClient();
  const removed = await client.storage.from(AUDIO_BUCKET).remove(audioObjectVariants(storagePath));
  if (removed.error) return { error: removed.error };
  const { error } = await client.from("audio_files").update({ audio_deleted: true }).eq("id", audioFileId);
  return failed(error);
}
