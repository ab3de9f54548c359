// The keys the reads of the "user_settings" row are kept under in the
// server-state cache: the user's id, then the columns read ("*" for all), so
// one user's values are never another user's answer. followSettingsWrites
// keeps those reads in step with the store's writes, whoever makes them.
import type { Query, QueryClient } from "@tanstack/react-query";
import { subscribeToSettingsWrites } from "./userSettingsStore";

export const settingsKeys = {
  all: ["user_settings"] as const,
  ofUser: (userId: string) => [...settingsKeys.all, userId] as const,
  /** `columns` as the store is asked for them: "*" or a comma-separated list. */
  columns: (userId: string, columns: string) => [...settingsKeys.ofUser(userId), columns] as const,
};

/** Whether the read kept under this key holds one of the columns. */
function readsAny(query: Query, columns: ReadonlySet<string>): boolean {
  const read = String(query.queryKey[2] ?? "*");
  return read === "*" || read.split(",").some((column) => columns.has(column.trim()));
}

/**
 * From the moment a write of a user's row starts, the reads of its columns
 * still on their way are dropped (they would bring the value being replaced);
 * once the last write of that user on its way is done, the reads of every
 * column those writes changed are read again (a failed write thereby shows
 * what is stored). What a screen set in the cache before the write stays.
 * Returns the function that ends it.
 */
export function followSettingsWrites(client: QueryClient): () => void {
  const unsettled = new Map<string, { writes: number; columns: Set<string> }>();
  return subscribeToSettingsWrites((userId, columns, done) => {
    const kept = unsettled.get(userId) ?? { writes: 0, columns: new Set<string>() };
    unsettled.set(userId, kept);
    kept.writes++;
    for (const column of columns) kept.columns.add(column);
    const changed = new Set(columns);
    void client.cancelQueries({ queryKey: settingsKeys.ofUser(userId), predicate: (q) => readsAny(q, changed) });
    void done.then(() => {
      if (--kept.writes > 0) return;
      unsettled.delete(userId);
      void client.invalidateQueries({
        queryKey: settingsKeys.ofUser(userId),
        predicate: (q) => readsAny(q, kept.columns),
      });
    });
  });
}
