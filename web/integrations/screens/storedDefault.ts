// The default task app as stored in the user's settings row, told apart from
// a read that failed (which must not count as "no default").
import { readSettingsColumns } from "../../common/settings/userSettingsStore";

export type StoredDefault = { read: true; value: string | null } | { read: false };

export async function readStoredDefault(userId: string | null): Promise<StoredDefault> {
  if (!userId) return { read: false };
  try {
    const { data: row, error } = await readSettingsColumns(userId, "default_task_provider");
    if (error) return { read: false };
    const value = row?.default_task_provider;
    return { read: true, value: typeof value === "string" && value !== "" ? value : null };
  } catch {
    return { read: false };
  }
}
