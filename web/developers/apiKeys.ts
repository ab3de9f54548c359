// The user's API keys: "api_keys" rows (the backend keeps only a digest of
// each key, with its first characters and last four) and "create_api_key",
// which returns the full key this one time. The full key is handed to the
// caller only; nothing here logs or keeps it. The list returns no keys when
// it cannot be read; creating and revoking return `{ data, error }`, the
// error's message being what the screen shows.

import { formatShortDateWithYear } from "../common/formats";
import { failedWith, type Result, succeeded, written } from "../common/result";
import { getBackendClient } from "../shell/backendClient";

export interface ApiKey {
  id: string;
  name: string;
  key_prefix: string;
  last_four: string;
  created_at: string;
  last_used_at: string | null;
  revoked_at: string | null;
}

export const KEY_NAME_MAX = 80;
const KEY_COLUMNS = "id, name, key_prefix, last_four, created_at, last_used_at, revoked_at";
const RETRY = "Couldn't create that API key. Please try again in a moment.";

/** Why a key name (after trimming) cannot be used, or null. */
export function keyNameProblem(name: string): string | null {
  if (!name) return "Name is required";
  if (name.length > KEY_NAME_MAX) return `Name must be ${KEY_NAME_MAX} characters or less`;
  return null;
}

/** The active keys, newest first; an empty list when the read fails. */
export async function listApiKeys(): Promise<ApiKey[]> {
  const { data, error } = await getBackendClient()
    .from("api_keys")
    .select(KEY_COLUMNS)
    .is("revoked_at", null)
    .order("created_at", { ascending: false });
  if (error) {
    console.error("[developers] list_api_keys failed", error);
    return [];
  }
  return (data ?? []) as ApiKey[];
}

interface CreatedRow {
  id: string;
  name: string;
  key?: string | null;
  prefix: string;
  last_four: string;
  created_at: string;
}

/** The new key's row and, apart from it, the full key. */
export interface CreatedKey {
  created: ApiKey;
  fullKey: string;
}

const refused = (text: string) => failedWith(new Error(text));

export async function createApiKey(name: string): Promise<Result<CreatedKey>> {
  const { data, error } = await getBackendClient().rpc("create_api_key", { p_name: name });
  if (error) {
    console.error("[developers] create_api_key failed", error);
    return refused(
      error.code === "53400"
        ? "You've reached the maximum of 25 active API keys. Revoke one to create another."
        : RETRY,
    );
  }
  const row = (Array.isArray(data) ? data[0] : null) as CreatedRow | null | undefined;
  if (!row?.key) {
    console.error("[developers] create_api_key returned empty row", withoutKeys(data));
    return refused(RETRY);
  }
  const created: ApiKey = {
    id: row.id,
    name: row.name,
    key_prefix: row.prefix,
    last_four: row.last_four,
    created_at: row.created_at,
    last_used_at: null,
    revoked_at: null,
  };
  return succeeded({ created, fullKey: row.key });
}

// An odd reply is logged for diagnosis, but never with a key in it.
function withoutKeys(answer: unknown): unknown {
  try {
    return JSON.parse(JSON.stringify(answer ?? null, (name, value: unknown) => (name === "key" ? "[hidden]" : value)));
  } catch {
    return "[unreadable answer]";
  }
}

export async function revokeApiKey(id: string): Promise<Result<null>> {
  const { error } = await getBackendClient()
    .from("api_keys")
    .update({ revoked_at: new Date().toISOString() })
    .eq("id", id);
  if (error) console.error("[developers] revoke_api_key failed", error);
  return written(error);
}

/** "Last used" of a key row: a short local date, "Never", or "Unknown". */
export function lastUsedText(value: string | null): string {
  if (value === null) return "Never";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "Unknown";
  return formatShortDateWithYear(date);
}
