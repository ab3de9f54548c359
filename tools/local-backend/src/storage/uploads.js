// Resumable uploads: an upload row with its length and offset, its received
// parts, and the object it becomes once the last byte arrived. A finished
// upload keeps its row, so a client that lost the last answer can still ask
// for its offset.
import { putObject } from "./objects.js";

export async function createUpload(tx, { bucket, name, length, contentType, cacheControl, upsert }) {
  const { rows } = await tx.query(
    "insert into storage.uploads (bucket_id, name, upload_length, content_type, cache_control, upsert) values ($1, $2, $3, $4, $5, $6) returning *",
    [bucket, name, length, contentType, cacheControl, upsert],
  );
  return rows[0];
}

export async function findUpload(tx, id) {
  const { rows } = await tx.query("select * from storage.uploads where id = $1", [id]);
  return rows[0] ?? null;
}

/** Appends bytes at the upload's current offset; answers the new offset. */
export async function appendPart(tx, upload, bytes) {
  const offset = Number(upload.upload_offset);
  if (bytes.length > 0) {
    await tx.query("insert into storage.upload_parts (upload_id, part_offset, bytes) values ($1, $2, $3)", [upload.id, offset, bytes]);
  }
  const next = offset + bytes.length;
  await tx.query("update storage.uploads set upload_offset = $2 where id = $1", [upload.id, next]);
  return next;
}

/** Joins the parts into the upload's object and lets the parts go. */
export async function finishUpload(tx, upload) {
  const { rows } = await tx.query(
    "select coalesce(string_agg(bytes, ''::bytea order by part_offset), ''::bytea) as content from storage.upload_parts where upload_id = $1",
    [upload.id],
  );
  await putObject(tx, {
    bucket: upload.bucket_id,
    name: upload.name,
    content: Buffer.from(rows[0].content),
    contentType: upload.content_type,
    cacheControl: upload.cache_control,
    upsert: upload.upsert,
  });
  await tx.query("delete from storage.upload_parts where upload_id = $1", [upload.id]);
}
