// The user's one webhook endpoint ("webhook_endpoints"): its row as read
// (with "has_secret", never the secret), the events, the address rule and the
// draft an edit sends.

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

/** What happens to the signing secret: a new one, the stored one kept (edits only), or none. */
export type SecretChange = { set: string } | "keep" | "remove";

export interface EndpointDraft {
  url: string;
  secret: SecretChange;
  events: WebhookEvent[];
  enabled: boolean;
}
