// The one module of the developer settings that talks to the backend: the
// user's API keys ("create_api_key" returns the full key this one time; it
// is handed to the caller only, and nothing here logs or keeps it) and the
// one webhook endpoint, whose signing secret is write-only here (rows are
// read with "has_secret" alone, an edit that leaves the secret blank keeps
// the stored one, removing it is a choice of its own). The reads return no
// keys or no endpoint when they fail; the writes return `{ data, error }`,
// the error's message being what the screen shows.
import { failedWith, type Result, succeeded, written } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";
import type { ApiKey } from "./apiKeys";
import type { EndpointDraft, WebhookEndpoint } from "./webhooks";

export const developerKeys = {
  all: ["developers"] as const,
  apiKeys: () => [...developerKeys.all, "api-keys"] as const,
  endpoint: () => [...developerKeys.all, "webhook-endpoint"] as const,
};

const KEY_COLUMNS = "id, name, key_prefix, last_four, created_at, last_used_at, revoked_at";
const KEY_RETRY = "Couldn't create that API key. Please try again in a moment.";
const ENDPOINT_COLUMNS = "id, url, has_secret, events, enabled, created_at, last_delivery_at, last_delivery_status";
const WEBHOOK_RETRY = "Couldn't save that webhook. Please try again in a moment.";

const refused = (text: string) => failedWith(new Error(text));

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

export async function createApiKey(name: string): Promise<Result<CreatedKey>> {
  const { data, error } = await getBackendClient().rpc("create_api_key", { p_name: name });
  if (error) {
    console.error("[developers] create_api_key failed", error);
    return refused(
      error.code === "53400"
        ? "You've reached the maximum of 25 active API keys. Revoke one to create another."
        : KEY_RETRY,
    );
  }
  const row = (Array.isArray(data) ? data[0] : null) as CreatedRow | null | undefined;
  if (!row?.key) {
    console.error("[developers] create_api_key returned empty row", withoutKeys(data));
    return refused(KEY_RETRY);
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

/** The user's endpoint, or null (also when the read fails). */
export async function readEndpoint(): Promise<WebhookEndpoint | null> {
  const { data, error } = await getBackendClient()
    .from("webhook_endpoints")
    .select(ENDPOINT_COLUMNS)
    .order("created_at", { ascending: false })
    .limit(1);
  if (error) {
    console.error("[webhooks] list failed", error);
    return null;
  }
  return ((data ?? [])[0] as WebhookEndpoint | undefined) ?? null;
}

// A refused write can come back with the failing row in its details, secret
// and all; a log line keeps only what says why.
const reason = (error: { code?: string; message?: string } | null) =>
  error ? { code: error.code, message: error.message } : error;

export async function updateEndpoint(id: string, draft: EndpointDraft): Promise<Result<WebhookEndpoint>> {
  const values: Record<string, unknown> = { url: draft.url, events: draft.events, enabled: draft.enabled };
  if (draft.secret === "remove") values.secret = null;
  else if (draft.secret !== "keep") values.secret = draft.secret.set;
  const { data, error } = await getBackendClient()
    .from("webhook_endpoints")
    .update(values)
    .eq("id", id)
    .select(ENDPOINT_COLUMNS)
    .single();
  if (error || !data) {
    console.error("[webhooks] update failed", reason(error));
    return refused(WEBHOOK_RETRY);
  }
  return succeeded(data as WebhookEndpoint);
}

export async function createEndpoint(
  userId: string | null | undefined,
  draft: EndpointDraft,
): Promise<Result<WebhookEndpoint>> {
  if (!userId) return refused(WEBHOOK_RETRY);
  const secret = typeof draft.secret === "object" ? draft.secret.set : null;
  const { data, error } = await getBackendClient()
    .from("webhook_endpoints")
    .insert({ user_id: userId, url: draft.url, secret, events: draft.events, enabled: draft.enabled })
    .select(ENDPOINT_COLUMNS)
    .single();
  if (error || !data) {
    console.error("[webhooks] create failed", reason(error));
    return refused(
      error?.code === "23505"
        ? "You can only have one webhook endpoint. Edit or delete your existing one."
        : WEBHOOK_RETRY,
    );
  }
  return succeeded(data as WebhookEndpoint);
}

export async function deleteEndpoint(id: string): Promise<Result<null>> {
  const { error } = await getBackendClient().from("webhook_endpoints").delete().eq("id", id);
  if (error) console.error("[webhooks] delete failed", error);
  return written(error);
}
