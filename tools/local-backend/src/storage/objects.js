// Objects in buckets, stored in the database. Every statement runs inside the
// caller's transaction, so the row rules decide whose objects it may touch.

/** Stores one object; with upsert an existing object of that name is replaced. */
export async function putObject(tx, { bucket, name, content, contentType, cacheControl, upsert }) {
  const conflict = upsert
    ? " on conflict (bucket_id, name) do update set content = excluded.content, content_type = excluded.content_type, cache_control = excluded.cache_control, size = excluded.size, updated_at = now()"
    : "";
  const { rows } = await tx.query(
    `insert into storage.objects (bucket_id, name, content, content_type, cache_control, size) values ($1, $2, $3, $4, $5, $6)${conflict} returning id`,
    [bucket, name, content, contentType, cacheControl ?? null, content.length],
  );
  return rows[0].id;
}

export async function getObject(tx, bucket, name) {
  const { rows } = await tx.query(
    "select content, content_type, cache_control, size from storage.objects where bucket_id = $1 and name = $2",
    [bucket, name],
  );
  return rows[0] ?? null;
}

export async function objectExists(tx, bucket, name) {
  const { rows } = await tx.query("select 1 from storage.objects where bucket_id = $1 and name = $2", [bucket, name]);
  return rows.length > 0;
}

export async function removeObjects(tx, bucket, names) {
  const { rows } = await tx.query(
    "delete from storage.objects where bucket_id = $1 and name = any($2::text[]) returning id, bucket_id, name, created_at, updated_at",
    [bucket, names],
  );
  return rows;
}

export async function bucketExists(tx, bucket) {
  const { rows } = await tx.query("select 1 from storage.buckets where id = $1", [bucket]);
  return rows.length > 0;
}
