// "create-note-from-upload": turns an audio object the caller uploaded into a
// note (status "pending") with its audio file record.
import { HttpError, json } from "../http.js";

const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$/;

function wholeNumber(value, name) {
  if (value === undefined || value === null) return null;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw new HttpError(400, { error: `${name} must be a number of at least 0` });
  return Math.round(value);
}

function requestOf(body, userId) {
  const storagePath = body.storagePath;
  if (typeof storagePath !== "string" || !storagePath.startsWith(`${userId}/`)) {
    throw new HttpError(400, { error: "storagePath must name an object in the caller's folder" });
  }
  const recordedAt = body.recordedAt ?? null;
  if (recordedAt !== null && (typeof recordedAt !== "string" || !ISO_TIME.test(recordedAt) || Number.isNaN(Date.parse(recordedAt)))) {
    throw new HttpError(400, { error: "recordedAt must be an ISO time" });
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

export function noteFunctions({ db }) {
  async function createNoteFromUpload({ body, caller }) {
    const request = requestOf(body, caller.userId);
    const noteId = await db.asCaller(caller, async (tx) => {
      const object = await tx.query("select 1 from storage.objects where bucket_id = 'audio' and name = $1", [request.storagePath]);
      if (object.rows.length === 0) throw new HttpError(404, { error: "The uploaded audio object was not found" });
      const audio = await tx.query(
        "insert into public.audio_files (user_id, storage_path, source, duration_sec, file_size_bytes, mime_type, recorded_at) values ($1, $2, $3, $4, $5, $6, $7) returning id",
        [caller.userId, request.storagePath, request.source, request.durationSec, request.fileSizeBytes, request.mimeType, request.recordedAt],
      );
      const audioId = audio.rows[0].id;
      const note = await tx.query(
        "insert into public.notes (user_id, status, audio_file_id, audio_file_ids, recorded_at) values ($1, 'pending', $2, array[$2::uuid], $3::timestamptz) returning id",
        [caller.userId, audioId, request.recordedAt],
      );
      return note.rows[0].id;
    });
    return json(200, { noteId });
  }

  return {
    "create-note-from-upload": { handler: createNoteFromUpload, needsUser: true },
  };
}
