// A realtime channel of change feeds on tables of schema "public". A channel
// name is one channel at a time in the client library, so a screen that
// comes back (or a view that renews its channel) waits until the previous
// channel of that name has left before it joins again.
import type { RealtimeChannel, RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { getBackendClient, realtimeReady } from "../../shell/backendClient";

type TableChange = RealtimePostgresChangesPayload<Record<string, unknown>>;

export interface TableFeed {
  table: string;
  /** The change events to hear; every one when absent. */
  event?: "*" | "INSERT" | "UPDATE" | "DELETE";
  /** A row filter such as "id=eq.<id>"; every row the user may read when absent. */
  filter?: string;
  onChange: (change: TableChange) => void;
}

const leaving = new Map<string, Promise<unknown>>();

/**
 * Joins the channel with one feed per table; returns the way to leave it.
 * `onJoined` hears each time the channel is joined: the client library joins
 * again by itself once a lost connection to the backend is back, and changes
 * made in between were never heard.
 */
export function subscribeToTables(name: string, feeds: readonly TableFeed[], onJoined?: () => void): () => void {
  const client = getBackendClient();
  let channel: RealtimeChannel | null = null;
  let stopped = false;
  const join = () => {
    if (stopped) return;
    let joining = client.channel(name);
    for (const { table, event = "*", filter, onChange } of feeds) {
      joining = joining.on(
        "postgres_changes",
        { event, schema: "public", table, ...(filter ? { filter } : {}) },
        onChange as never,
      );
    }
    channel = joining.subscribe((status) => {
      if (status === "SUBSCRIBED" && !stopped) onJoined?.();
    });
  };
  const waits = [realtimeReady(), leaving.get(name)].filter((wait) => wait !== null && wait !== undefined);
  if (waits.length === 0) join();
  else void Promise.all(waits).then(join, (error: unknown) => console.error(`[realtime] ${name} not joined:`, error));

  return () => {
    stopped = true;
    if (!channel) return;
    const left: Promise<unknown> = client.removeChannel(channel).finally(() => {
      if (leaving.get(name) === left) leaving.delete(name);
    });
    leaving.set(name, left);
  };
}
