// Deleting a note, and deleting a note's recordings alone. The note's row goes
// first: only once it is gone are the audio objects that no other note uses
// removed (best effort), so a failed delete never leaves a note without its
// recording. A recording that another note still uses (a merged note and the
// notes it was merged from share theirs) is never removed for one of them.
import { BackendError, DONE, failedWith, type Result, written } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";

const AUDIO_BUCKET = "audio";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** The stored object and its siblings of other formats: the path, then ".asr", ".ogg" and ".mp3" beside it. */
function audioObjectVariants(path: string): string[] {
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

interface AudioFileRecord {
  id: string;
  storage_path: string | null;
  audio_deleted: boolean;
  [column: string]: unknown;
}

/** The objects of the records; a record already marked deleted has none left of its own. */
const storedObjects = (rows: readonly AudioFileRecord[]) => [
  ...new Set(
    rows.flatMap((row) => (row.storage_path && !row.audio_deleted ? audioObjectVariants(row.storage_path) : [])),
  ),
];

interface NoteAudioFiles {
  mainId: string | null;
  listed: string[];
  /** Every audio file id of the note, once each. */
  all: string[];
  /** Those that no other note uses. */
  unshared: ReadonlySet<string>;
}

async function audioFilesOf(noteId: string): Promise<{ error: Error | null; files: NoteAudioFiles | null }> {
  const read = await getBackendClient()
    .from("notes")
    .select("audio_file_id, audio_file_ids")
    .eq("id", noteId)
    .maybeSingle();
  if (read.error) return { error: new BackendError(read.error), files: null };
  const row = read.data as { audio_file_id: string | null; audio_file_ids: string[] | null } | null;
  const mainId = row?.audio_file_id ?? null;
  const listed = row?.audio_file_ids ?? [];
  const all = [...new Set([mainId, ...listed].filter((id): id is string => Boolean(id)))];
  const shared = await Promise.all(all.map((id) => usedElsewhere(id, noteId)));
  return { error: null, files: { mainId, listed, all, unshared: new Set(all.filter((_, index) => !shared[index])) } };
}

async function removeAudio(unshared: readonly string[]): Promise<void> {
  if (unshared.length === 0) return;
  try {
    const client = getBackendClient();
    const { data } = await client
      .from("audio_files")
      .select("id, storage_path, audio_deleted")
      .in("id", [...unshared]);
    const paths = storedObjects((data ?? []) as AudioFileRecord[]);
    if (paths.length > 0) await client.storage.from(AUDIO_BUCKET).remove(paths);
    await client
      .from("audio_files")
      .delete()
      .in("id", [...unshared]);
  } catch {
    // Best effort: the note is gone either way.
  }
}

/** Deletes the note, then the audio objects and records that no other note shares. */
export async function deleteNote(noteId: string): Promise<Result<null>> {
  const { error: readError, files } = await audioFilesOf(noteId);
  if (readError) return failedWith(readError);
  const { error } = await getBackendClient().from("notes").delete().eq("id", noteId);
  if (error) return failedWith(error);
  await removeAudio([...(files?.unshared ?? [])]);
  return DONE;
}

/**
 * Deletes the note's recordings; the note and its transcript stay. A
 * recording that no other note uses leaves storage and its record is marked
 * deleted. One that another note still uses stays as it is for that note:
 * this note gets a deleted record of its own in its place, so that it shows
 * its audio as deleted without touching the shared record.
 */
export async function deleteNoteAudio(noteId: string): Promise<Result<null>> {
  const client = getBackendClient();
  const { error: readError, files } = await audioFilesOf(noteId);
  if (readError) return failedWith(readError);
  if (!files || files.all.length === 0) return DONE;
  const read = await client.from("audio_files").select("*").in("id", files.all);
  if (read.error) return failedWith(read.error);
  const rows = (read.data ?? []) as AudioFileRecord[];

  const own = rows.filter((row) => files.unshared.has(row.id));
  const paths = storedObjects(own);
  if (paths.length > 0) {
    const removed = await client.storage.from(AUDIO_BUCKET).remove(paths);
    if (removed.error) return failedWith(removed.error);
  }
  const ownIds = own.map((row) => row.id);
  if (ownIds.length > 0) {
    const marked = await client.from("audio_files").update({ audio_deleted: true }).in("id", ownIds);
    if (marked.error) return failedWith(marked.error);
  }

  const kept = rows.filter((row) => !files.unshared.has(row.id) && !row.audio_deleted);
  if (kept.length === 0) return DONE;
  const replacement = new Map(kept.map((row) => [row.id, crypto.randomUUID()]));
  const copies = kept.map(({ id, created_at: _created, ...columns }) => ({
    ...columns,
    id: replacement.get(id),
    audio_deleted: true,
  }));
  const made = await client.from("audio_files").insert(copies);
  if (made.error) return failedWith(made.error);
  const instead = (id: string) => replacement.get(id) ?? id;
  const { error } = await client
    .from("notes")
    .update({ audio_file_id: files.mainId && instead(files.mainId), audio_file_ids: files.listed.map(instead) })
    .eq("id", noteId);
  return written(error);
}
