// Resumable uploads: a row with the upload's length and offset; its bytes
// are in a file (see files.js) that becomes the object once the last byte
// arrived. A finished upload keeps its row, so a client that lost the last
// answer can still ask for its offset, and nothing more is written to it.
import { storedContentType } from "./content-types.js";
import { putObject } from "./objects.js";

/**
 * A new upload, or null when the object exists and the upload may not
 * replace it. A bucket that does not exist fails the statement (23503).
 */
export async function createUpload(tx, { bucket, name, length, contentType, cacheControl, upsert }) {
  const { rows } = await tx.query(
    `insert into storage.uploads (bucket_id, name, upload_length, content_type, cache_control, upsert)
     select $1, $2, $3::bigint, $4, $5, $6::boolean
      where $6::boolean or not exists (select 1 from storage.objects where bucket_id = $1 and name = $2)
     returning *`,
    [bucket, name, length, storedContentType(contentType), cacheControl, upsert],
  );
  return rows[0] ?? null;
}

// A chunk reads and moves its upload's offset with plain statements rather
// than transactions under the caller's role: an upload row has one rule,
// owner = the caller, and these statements carry it themselves.

/** The caller's upload of that id, or null. */
export async function findOwnUpload(db, id, userId) {
  const { rows } = await db.query("select * from storage.uploads where id = $1 and owner = $2", [id, userId]);
  return rows[0] ?? null;
}

/** Moves the offset on from `upload`'s; false when another request moved it first. */
export async function advanceOwnUpload(db, upload, offset) {
  const { affectedRows } = await db.query(
    "update storage.uploads set upload_offset = $3 where id = $1 and owner = $2 and upload_offset = $4 and not finished",
    [upload.id, upload.owner, offset, upload.upload_offset],
  );
  return affectedRows === 1;
}

/**
 * Marks the upload finished and makes the file its object, as one plain
 * statement: the upload's owner and name passed the row rules when it was
 * created, and its object takes both. Returns putObject's result.
 */
export function finishOwnUpload(db, upload, fileId) {
  return putObject(db, {
    owner: upload.owner,
    bucket: upload.bucket_id,
    name: upload.name,
    fileId,
    size: Number(upload.upload_length),
    contentType: upload.content_type,
    cacheControl: upload.cache_control,
    upsert: upload.upsert,
    finishesUpload: upload.id,
  });
}
