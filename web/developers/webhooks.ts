// The user's one webhook endpoint ("webhook_endpoints"). Its signing secret
// is write-only here: rows are read with "has_secret" alone, an edit that
// leaves the secret blank keeps the stored one, and removing it is a choice
// of its own. The endpoint's read returns null when it fails; the writes
// return `{ data, error }`, a save's error message being what the editor shows.
import { failedWith, type Result, succeeded, written } from "../common/result";
import { getBackendClient } from "../shell/backendClient";

export const WEBHOOK_EVENTS = [
  { name: "note.created", label: "Note created" },
  { name: "note.ready", label: "Note ready" },
  { name: "note.failed", label: "Note failed" },
] as const;
export type WebhookEvent = (typeof WEBHOOK_EVENTS)[number]["name"];

export interface WebhookEndpoint {
  id: string;
  url: string;
  has_secret: boolean;
  events: string[];
  enabled: boolean;
  created_at: string;
  last_delivery_at: string | null;
  last_delivery_status: string | null;
}

const ENDPOINT_COLUMNS = "id, url, has_secret, events, enabled, created_at, last_delivery_at, last_delivery_status";
const RETRY = "Couldn't save that webhook. Please try again in a moment.";

// The backend's own rule for an endpoint: "https://", then a host (no user
// part), an optional port, then a path, query or nothing.
const ENDPOINT_FORM = /^https:\/\/[^/?#@:\s]+(:[0-9]+)?([/?#]|$)/i;

/** Why an endpoint address (already trimmed) cannot be used, or null. */
export function endpointAddressProblem(url: string): string | null {
  if (!/^https:\/\//i.test(url)) return "URL must start with https://";
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return "Enter a valid https:// address with a host name.";
  }
  if (parsed.protocol !== "https:" || !parsed.hostname || !ENDPOINT_FORM.test(url))
    return "Enter a valid https:// address with a host name.";
  return null;
}

/** The chosen events in their fixed order. */
export function eventsInOrder(chosen: Iterable<string>): WebhookEvent[] {
  const set = new Set(chosen);
  return WEBHOOK_EVENTS.map((event) => event.name).filter((name) => set.has(name));
}

export function endpointSummary(endpoint: Pick<WebhookEndpoint, "events" | "has_secret" | "enabled">): string {
  const count = endpoint.events.length;
  const parts = [`${count} ${count === 1 ? "event" : "events"}`];
  if (endpoint.has_secret) parts.push("signed");
  if (!endpoint.enabled) parts.push("paused");
  return parts.join(" · ");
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

/** What happens to the signing secret: a new one, the stored one kept (edits only), or none. */
export type SecretChange = { set: string } | "keep" | "remove";

export interface EndpointDraft {
  url: string;
  secret: SecretChange;
  events: WebhookEvent[];
  enabled: boolean;
}

// A refused write can come back with the failing row in its details, secret
// and all; a log line keeps only what says why.
const reason = (error: { code?: string; message?: string } | null) =>
  error ? { code: error.code, message: error.message } : error;

const refused = (text: string) => failedWith(new Error(text));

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
    return refused(RETRY);
  }
  return succeeded(data as WebhookEndpoint);
}

export async function createEndpoint(
  userId: string | null | undefined,
  draft: EndpointDraft,
): Promise<Result<WebhookEndpoint>> {
  if (!userId) return refused(RETRY);
  const secret = typeof draft.secret === "object" ? draft.secret.set : null;
  const { data, error } = await getBackendClient()
    .from("webhook_endpoints")
    .insert({ user_id: userId, url: draft.url, secret, events: draft.events, enabled: draft.enabled })
    .select(ENDPOINT_COLUMNS)
    .single();
  if (error || !data) {
    console.error("[webhooks] create failed", reason(error));
    return refused(
      error?.code === "23505" ? "You can only have one webhook endpoint. Edit or delete your existing one." : RETRY,
    );
  }
  return succeeded(data as WebhookEndpoint);
}

export async function deleteEndpoint(id: string): Promise<Result<null>> {
  const { error } = await getBackendClient().from("webhook_endpoints").delete().eq("id", id);
  if (error) console.error("[webhooks] delete failed", error);
  return written(error);
}
