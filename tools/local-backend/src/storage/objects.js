// Objects in buckets: a row per object naming the file that holds its bytes
// (see files.js). Every statement runs inside the caller's transaction, so
// the row rules decide whose objects it may touch.
import { storedContentType } from "./content-types.js";

/**
 * Names a new file as the owner's object; with upsert an existing object of
 * that name is replaced. With finishesUpload, the same statement marks that
 * upload finished. Returns the row's id and the file it replaced.
 */
export async function putObject(
  tx,
  { owner, bucket, name, fileId, size, contentType, cacheControl, upsert, finishesUpload = null },
) {
  const conflict = upsert
    ? " on conflict (bucket_id, name) do update set file_id = excluded.file_id, content_type = excluded.content_type, cache_control = excluded.cache_control, size = excluded.size, updated_at = now()"
    : "";
  // The statement's snapshot still holds the replaced row.
  const { rows } = await tx.query(
    `with finished as (update storage.uploads set upload_offset = upload_length, finished = true where id = $7::uuid and owner = $8),
          previous as (select file_id from storage.objects where bucket_id = $1 and name = $2)
     insert into storage.objects (bucket_id, name, file_id, content_type, cache_control, size, owner) values ($1, $2, $3, $4, $5, $6, $8)${conflict}
     returning id, (select file_id from previous) as replaced_file_id`,
    [bucket, name, fileId, storedContentType(contentType), cacheControl ?? null, size, finishesUpload, owner],
  );
  return { id: rows[0].id, replacedFileId: rows[0].replaced_file_id };
}

export async function getObject(tx, bucket, name) {
  const { rows } = await tx.query(
    "select file_id, content_type, cache_control, size, updated_at from storage.objects where bucket_id = $1 and name = $2",
    [bucket, name],
  );
  return rows[0] ?? null;
}

/** Whether the bucket exists and whether it holds an object of that name (that the caller may see). */
export async function lookUp(tx, bucket, name) {
  const { rows } = await tx.query(
    "select exists (select 1 from storage.buckets where id = $1) as bucket, exists (select 1 from storage.objects where bucket_id = $1 and name = $2) as object",
    [bucket, name],
  );
  return rows[0];
}

export async function removeObjects(tx, bucket, names) {
  const { rows } = await tx.query(
    "delete from storage.objects where bucket_id = $1 and name = any($2::text[]) returning id, bucket_id, name, file_id, created_at, updated_at",
    [bucket, names],
  );
  return rows;
}

/** The files that rows name: every object's, and every unfinished upload's. */
export async function namedFiles(db) {
  const { rows } = await db.query(
    "select file_id::text as name from storage.objects union all select id::text from storage.uploads where not finished",
  );
  return new Set(rows.map((row) => row.name));
}
