// The note functions: "create-note-from-upload" turns an audio object the
// caller uploaded into a note with its audio file record (and starts its
// processing when the user's settings transcribe automatically);
// "process-note" processes or retranscribes one of the caller's notes;
// "merge-notes" makes one new note of 2 to 10 of the caller's ready notes.
import { json } from "../http.js";
import { scriptedAnswer } from "./scripts.js";
import { mergedTranscript } from "./transcripts.js";
import { idOf, refused } from "./values.js";

const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$/;
const MERGE_MIN = 2;
const MERGE_MAX = 10;
const MERGED_TITLE_CHARS = 120;

function wholeNumber(value, name) {
  if (value === undefined || value === null) return null;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0)
    throw refused(400, `${name} must be a number of at least 0`);
  return Math.round(value);
}

function uploadRequestOf(body, userId) {
  const storagePath = body.storagePath;
  if (typeof storagePath !== "string" || !storagePath.startsWith(`${userId}/`)) {
    throw refused(400, "storagePath must name an object in the caller's folder");
  }
  const recordedAt = body.recordedAt ?? null;
  if (
    recordedAt !== null &&
    (typeof recordedAt !== "string" || !ISO_TIME.test(recordedAt) || Number.isNaN(Date.parse(recordedAt)))
  ) {
    throw refused(400, "recordedAt must be an ISO time");
  }
  return {
    storagePath,
    source: typeof body.source === "string" && body.source ? body.source : "mic",
    durationSec: wholeNumber(body.durationSec, "durationSec"),
    fileSizeBytes: wholeNumber(body.fileSizeBytes, "fileSizeBytes"),
    mimeType: typeof body.mimeType === "string" ? body.mimeType : null,
    recordedAt,
  };
}

/** The audio file ids of a note: its list, else its main one. */
const audioIdsOf = (note) => (note.audio_file_ids?.length ? note.audio_file_ids : [note.audio_file_id].filter(Boolean));

function mergedTitle(notes) {
  const titles = notes.map((n) => n.title?.trim() || "Untitled Note");
  const joined = titles.join(" + ");
  return joined.length <= MERGED_TITLE_CHARS ? joined : `${titles[0]} + ${titles.length - 1} more`;
}

export function noteFunctions({ db, jobs, scripts }) {
  const isWork = (script) => script.status === undefined;

  async function createNoteFromUpload({ body, caller }) {
    const request = uploadRequestOf(body, caller.userId);
    const { noteId, transcribe } = await db.asCaller(caller, async (tx) => {
      const object = await tx.query("select 1 from storage.objects where bucket_id = 'audio' and name = $1", [
        request.storagePath,
      ]);
      if (object.rows.length === 0) throw refused(404, "The uploaded audio object was not found");
      // An upload makes one note, however often it is asked (a retry whose
      // answer was lost, two windows at once): the lock orders the askers.
      await tx.query("select pg_advisory_xact_lock(hashtext('upload note:' || $1 || $2))", [
        caller.userId,
        request.storagePath,
      ]);
      const made = await tx.query(
        `select n.id from public.notes n join public.audio_files a on a.id = n.audio_file_id
          where n.user_id = $1 and a.storage_path = $2 and cardinality(n.audio_file_ids) <= 1 order by n.created_at limit 1`,
        [caller.userId, request.storagePath],
      );
      if (made.rows.length) return { noteId: made.rows[0].id, transcribe: false };
      const settings = await tx.query("select auto_transcribe from public.user_settings where user_id = $1", [
        caller.userId,
      ]);
      const transcribe = settings.rows[0]?.auto_transcribe ?? true;
      const audio = await tx.query(
        "insert into public.audio_files (user_id, storage_path, source, duration_sec, file_size_bytes, mime_type, recorded_at) values ($1, $2, $3, $4, $5, $6, $7) returning id",
        [
          caller.userId,
          request.storagePath,
          request.source,
          request.durationSec,
          request.fileSizeBytes,
          request.mimeType,
          request.recordedAt,
        ],
      );
      const audioId = audio.rows[0].id;
      const note = await tx.query(
        "insert into public.notes (user_id, status, audio_file_id, audio_file_ids, recorded_at) values ($1, $2, $3, array[$3::uuid], $4::timestamptz) returning id",
        [caller.userId, transcribe ? "processing" : "pending", audioId, request.recordedAt],
      );
      return { noteId: note.rows[0].id, transcribe };
    });
    if (transcribe)
      jobs.start({ noteId, userId: caller.userId, script: scripts?.take("process-note", noteId, isWork) ?? null });
    return json(200, { noteId });
  }

  async function processNote({ body, caller }) {
    const noteId = idOf(body.noteId, "noteId");
    const force = body.force_retranscribe === true;
    let claimed = false;
    const checkAndMark = async (tx) => {
      const { rows } = await tx.query(
        "select id, audio_file_id, audio_file_ids from public.notes where id = $1 and user_id = $2",
        [noteId, caller.userId],
      );
      if (rows.length === 0) throw refused(404, "Note not found");
      const audioIds = audioIdsOf(rows[0]);
      if (force && audioIds.length > 1) throw refused(400, "A merged note cannot be retranscribed");
      const audio = await tx.query(
        "select count(*)::int as n from public.audio_files where id = any($1::uuid[]) and not audio_deleted",
        [audioIds],
      );
      if (audio.rows[0].n === 0) throw refused(400, "The note has no audio to transcribe");
      claimed = jobs.claim(noteId);
      if (!claimed) throw refused(409, "The note is already being processed");
      const script = scripts?.take("process-note", noteId) ?? null;
      if (script?.status !== undefined) return script;
      await tx.query("update public.notes set status = 'processing', updated_at = now() where id = $1", [noteId]);
      return script;
    };
    let script;
    try {
      script = await db.asCaller(caller, checkAndMark);
    } catch (error) {
      if (claimed) jobs.release(noteId);
      throw error;
    }
    const answer = scriptedAnswer(script);
    if (answer) {
      jobs.release(noteId);
      return answer;
    }
    // Started once the "processing" status is committed.
    jobs.start({ noteId, userId: caller.userId, force, script });
    return json(200, { success: true, noteId, status: "processing" });
  }

  async function mergeNotes({ body, caller }) {
    const given = body.noteIds;
    if (!Array.isArray(given) || given.length < MERGE_MIN || given.length > MERGE_MAX) {
      throw refused(400, `noteIds must list ${MERGE_MIN} to ${MERGE_MAX} notes`);
    }
    const ids = given.map((id) => idOf(id, "each of noteIds"));
    if (new Set(ids).size !== ids.length) throw refused(400, "noteIds must not repeat a note");
    return db.asCaller(caller, async (tx) => {
      const found = await tx.query("select * from public.notes where id = any($1::uuid[]) and user_id = $2", [
        ids,
        caller.userId,
      ]);
      if (found.rows.length !== ids.length) throw refused(404, "Note not found");
      const byId = new Map(found.rows.map((n) => [n.id, n]));
      const notes = ids.map((id) => byId.get(id));
      if (notes.some((n) => n.status !== "ready")) throw refused(400, "Only ready notes can be merged");
      const answer = scriptedAnswer(scripts?.take("merge-notes"));
      if (answer) return answer;

      const audioIds = [...new Set(notes.flatMap(audioIdsOf))];
      const durations = new Map(
        (
          await tx.query("select id, duration_sec from public.audio_files where id = any($1::uuid[])", [audioIds])
        ).rows.map((r) => [r.id, r.duration_sec ?? 0]),
      );
      // Each note's recording follows the ones before it.
      let offset = 0;
      const parts = notes.map((note) => {
        const part = { ...note, offset };
        offset += audioIdsOf(note).reduce((sum, id) => sum + (durations.get(id) ?? 0), 0);
        return part;
      });
      const transcript = mergedTranscript(parts);
      const first = notes[0];
      const title = mergedTitle(notes);
      // The same merge asked again (a retry, a second click) answers the note it made.
      await tx.query("select pg_advisory_xact_lock(hashtext('merge:' || $1))", [caller.userId]);
      const made = await tx.query(
        `select * from public.notes where user_id = $1 and audio_file_ids = $2::uuid[] and title = $3
            and transcript is not distinct from $4 and recorded_at is not distinct from $5 and status = 'ready'
          order by created_at limit 1`,
        [caller.userId, audioIds, title, transcript.transcript, first.recorded_at ?? first.created_at],
      );
      if (made.rows.length) return json(200, { success: true, noteId: made.rows[0].id, note: made.rows[0] });
      const created = await tx.query(
        `insert into public.notes (user_id, title, status, transcript, transcript_json, speaker_labels, audio_file_id, audio_file_ids, recorded_at)
         values ($1, $2, 'ready', $3, $4, $5, $6, $7::uuid[], $8) returning *`,
        [
          caller.userId,
          title,
          transcript.transcript,
          transcript.transcript_json === null ? null : JSON.stringify(transcript.transcript_json),
          JSON.stringify(transcript.speaker_labels),
          audioIds[0] ?? null,
          audioIds,
          first.recorded_at ?? first.created_at,
        ],
      );
      const merged = created.rows[0];
      for (const part of parts) {
        await tx.query(
          `insert into public.recording_markers (note_id, user_id, timestamp_sec, type, label, image_storage_path, color)
           select $1, user_id, timestamp_sec + $3, type, label, image_storage_path, color from public.recording_markers where note_id = $2 order by timestamp_sec`,
          [merged.id, part.id, Math.round(part.offset)],
        );
      }
      return json(200, { success: true, noteId: merged.id, note: merged });
    });
  }

  return {
    "create-note-from-upload": { handler: createNoteFromUpload, needsUser: true },
    "process-note": { handler: processNote, needsUser: true },
    "merge-notes": { handler: mergeNotes, needsUser: true },
  };
}
