// Realtime change feeds over WebSocket at /realtime/v1/websocket: accepts
// connections (origin, host and public key checked, message form by "vsn"),
// and pushes each batch of committed changes to the channels whose bindings
// match, under the row rules of each channel's subscriber while the
// subscriber's session lives; a channel whose session ended is closed.
import { STATUS_CODES } from "node:http";
import { WebSocketServer } from "ws";
import { requireApiKey } from "../caller.js";
import { HttpError, hostAllowed, originAllowed } from "../http.js";
import { followChanges, installCapture, loadFeedTables } from "./capture.js";
import { matchingBindingIds, realtimeConnection } from "./channels.js";
import { loadRowRules, visibleImages } from "./rules.js";
import { DEFAULT_VSN, decodeFrame, SERIALIZERS } from "./serializer.js";

const REALTIME_PATH = "/realtime/v1/websocket";
const MAX_MESSAGE_BYTES = 1024 * 1024;

function refuse(socket, status, message) {
  const body = JSON.stringify({ message });
  socket.end(
    `HTTP/1.1 ${status} ${STATUS_CODES[status]}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
  );
}

/**
 * The message a change becomes, in the shape the client library parses:
 * the new row as "record" (inserts, updates), the old row's primary key as
 * "old_record" (updates, deletes), as the hosted backend sends them for
 * tables under row-level security.
 */
function changeData(change, table) {
  const data = {
    schema: "public",
    table: change.table_name,
    commit_timestamp: change.commit_timestamp,
    type: change.type,
    columns: table.columns,
    errors: null,
  };
  if (change.type !== "DELETE") data.record = change.record;
  if (change.type !== "INSERT")
    data.old_record = Object.fromEntries(table.primaryKey.map((name) => [name, change.old_record[name]]));
  return data;
}

export async function realtimeServer({ db, settings, sessions, ownHosts }) {
  const tables = await loadFeedTables(db);
  await installCapture(db, tables);
  const rules = await loadRowRules(db);
  const connections = new Set();
  let bindingIds = 0;
  const nextBindingId = () => ++bindingIds;
  const wss = new WebSocketServer({
    noServer: true,
    maxPayload: MAX_MESSAGE_BYTES,
    handleProtocols: (protocols) => (protocols.has("phoenix") ? "phoenix" : false),
  });

  function attach(ws, serializer) {
    const connection = realtimeConnection({
      settings,
      sessions,
      tables,
      nextBindingId,
      send: (message) => {
        if (ws.readyState === ws.OPEN) ws.send(serializer.encode(message));
      },
    });
    connections.add(connection);
    // One message at a time, in the order they came: a join looks its session up before the next message is taken.
    let queue = Promise.resolve();
    ws.on("message", (data, isBinary) => {
      // Binary frames carry broadcast messages, which this backend does not relay.
      if (isBinary) return;
      const message = decodeFrame(serializer, data.toString("utf8"));
      if (!message) return ws.close(1007, "invalid message");
      queue = queue
        .then(() => connection.receive(message))
        .catch((error) => {
          console.error("[local-backend] realtime message failed:", error?.message ?? error);
          ws.close(1011, "internal error");
        });
    });
    ws.on("close", () => connections.delete(connection));
    ws.on("error", (error) => console.error("[local-backend] realtime connection failed:", error?.message ?? error));
  }

  /** Takes an HTTP upgrade request; anything but the realtime address is refused. */
  function upgrade(req, socket, head) {
    const url = new URL(req.url, "http://127.0.0.1");
    if (!hostAllowed(req, ownHosts())) return refuse(socket, 403, "Host not allowed");
    if (!originAllowed(req)) return refuse(socket, 403, "Origin not allowed");
    if (url.pathname.replace(/\/$/, "") !== REALTIME_PATH) return refuse(socket, 404, "Not found");
    try {
      requireApiKey(req, settings);
    } catch (error) {
      if (error instanceof HttpError) return refuse(socket, error.status, error.message);
      throw error;
    }
    const vsn = url.searchParams.get("vsn") ?? DEFAULT_VSN;
    const serializer = Object.hasOwn(SERIALIZERS, vsn) ? SERIALIZERS[vsn] : null;
    if (!serializer) return refuse(socket, 400, `unsupported vsn ${vsn}: use 1.0.0 or 2.0.0`);
    wss.handleUpgrade(req, socket, head, (ws) => attach(ws, serializer));
  }

  /** Closes every open channel whose subscriber's session has ended. */
  async function closeEnded() {
    const sessionIds = new Set(
      [...connections].flatMap((c) => c.channels().flatMap(({ subscriber }) => subscriber.sessionId ?? [])),
    );
    if (sessionIds.size === 0) return;
    // Only the sessions asked about: a channel joined meanwhile was checked at its join.
    const live = await sessions.liveAmong([...sessionIds]);
    const ended = new Set([...sessionIds].filter((id) => !live.has(id)));
    if (ended.size) for (const connection of connections) connection.closeEnded(ended);
  }

  async function deliver(changes) {
    await closeEnded();
    const open = [...connections].flatMap((connection) =>
      connection.channels().map((channel) => ({ connection, channel, subscriber: channel.subscriber })),
    );
    if (open.length === 0) return;
    const pushes = [];
    // Row rules: one query per table and user, over the images that user's bindings matched.
    const groups = new Map();
    for (const change of changes) {
      const table = tables.get(change.table_name);
      if (!table) continue;
      for (const target of open) {
        const ids = matchingBindingIds(target.channel, change);
        if (ids.length === 0) continue;
        const key = `${change.table_name}\n${target.subscriber.userId ?? ""}`;
        if (!groups.has(key))
          groups.set(key, {
            tableName: change.table_name,
            userId: target.subscriber.userId,
            slots: new Map(),
            images: [],
          });
        const group = groups.get(key);
        if (!group.slots.has(change.id)) {
          group.slots.set(change.id, group.images.length);
          group.images.push(change.type === "DELETE" ? change.old_record : change.record);
        }
        pushes.push({ ...target, change, table, ids, group });
      }
    }
    for (const group of groups.values()) {
      group.visible = await visibleImages(db, rules, group.tableName, { userId: group.userId }, group.images);
    }
    const data = new Map();
    for (const p of pushes) {
      if (!p.group.visible.has(p.group.slots.get(p.change.id))) continue;
      if (!data.has(p.change.id)) data.set(p.change.id, changeData(p.change, p.table));
      p.connection.deliver(p.channel, p.subscriber, { data: data.get(p.change.id), ids: p.ids });
    }
  }

  const stopFollowing = await followChanges(db, deliver);
  const stopWatchingSessions = sessions.onEnd(closeEnded);

  return {
    upgrade,
    async close() {
      stopWatchingSessions();
      await stopFollowing();
      for (const ws of wss.clients) ws.terminate();
      await new Promise((resolve) => wss.close(resolve));
    },
  };
}
