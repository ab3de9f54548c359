// The one door to the users' "user_settings" rows: every read and write of a
// row goes through here. Subscribers hear of each write before it is sent, so
// that nothing they keep outlives the value being replaced, and are handed
// the write's outcome to wait for.
import { getBackendClient } from "../../shell/backendClient";
import { failedWith, type Result, succeeded, written } from "../server/result";

export type SettingsColumns = Record<string, unknown>;

/** Told whose row is about to change, which of its columns, and the write's outcome once it is known. */
export type SettingsWriteListener = (userId: string, columns: readonly string[], done: Promise<Result<null>>) => void;

const table = () => getBackendClient().from("user_settings");

const listeners = new Set<SettingsWriteListener>();

/** Returns the function that ends the subscription. */
export function subscribeToSettingsWrites(listener: SettingsWriteListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Chosen columns ("*" for all) of the user's row; null when there is none. */
export async function readSettingsColumns(userId: string, columns: string): Promise<Result<SettingsColumns | null>> {
  const { data, error } = await table().select(columns).eq("user_id", userId).maybeSingle();
  return error ? failedWith(error) : succeeded((data as SettingsColumns | null) ?? null);
}

/** A column with a unique key of its own: its clash is a value someone else holds, never the row made meanwhile. */
const UNIQUE_COLUMN = "username";

/**
 * How a write reaches the row: an upsert on "user_id"; an update of a row
 * known to be there; or the insert of a row believed missing, which also
 * carries the given first values.
 */
export type RowWrite = "upsert" | "update" | { insert: SettingsColumns };

/**
 * Writes columns of the user's row. A unique clash because the row was made
 * meanwhile sends the same columns again as an update, so no change is
 * dropped; a write of the username returns its clash as it is (the name is
 * taken).
 */
export async function writeSettingsColumns(
  userId: string,
  columns: SettingsColumns,
  how: RowWrite = "upsert",
): Promise<Result<null>> {
  let tell: (outcome: Result<null>) => void = () => {};
  const done = new Promise<Result<null>>((resolve) => {
    tell = resolve;
  });
  for (const listener of listeners) listener(userId, Object.keys(columns), done);
  try {
    const outcome = await sendColumns(userId, columns, how);
    tell(outcome);
    return outcome;
  } catch (error) {
    tell(failedWith(error));
    throw error;
  }
}

async function sendColumns(userId: string, columns: SettingsColumns, how: RowWrite): Promise<Result<null>> {
  const values = { updated_at: new Date().toISOString(), ...columns };
  const update = () => table().update(values).eq("user_id", userId);
  if (how === "update") return written((await update()).error);
  const { error } =
    how === "upsert"
      ? await table().upsert({ user_id: userId, ...values }, { onConflict: "user_id" })
      : await table().insert({ user_id: userId, ...how.insert, ...values });
  if (error?.code !== "23505" || UNIQUE_COLUMN in columns) return written(error);
  return written((await update()).error);
}
