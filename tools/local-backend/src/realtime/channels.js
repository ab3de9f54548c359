// One client connection's side of the channel protocol: heartbeats on topic
// "phoenix", and per "realtime:<name>" topic the join with its
// postgres_changes bindings, access-token updates and the leave. Each joined
// channel holds its subscriber (the user its token names) and its bindings;
// the feed (server.js) pushes changes through deliver().
import { liveCallerOfToken } from "../caller.js";
import { FilterError, matchesFilter, parseChangeFilter } from "./filters.js";

const EVENTS = new Set(["*", "INSERT", "UPDATE", "DELETE"]);
const TOPIC_PREFIX = "realtime:";

class JoinError extends Error {}

const SESSION_ENDED_MESSAGE = "Session has ended";

/** The subscriber a live token names, with its session and the moment (ms) its token stops being valid. */
async function subscriberOf(token, auth) {
  const caller = await liveCallerOfToken(token, auth);
  if (caller.error) throw new JoinError(caller.expired ? "Token has expired" : `Invalid token: ${caller.error}`);
  return {
    userId: caller.userId,
    sessionId: caller.claims?.session_id ?? null,
    expiresAt: caller.claims ? caller.claims.exp * 1000 : Infinity,
  };
}

function parseBinding(given, tables, nextId) {
  if (!given || typeof given !== "object" || Array.isArray(given))
    throw new JoinError("a postgres_changes binding must be an object");
  const event = typeof given.event === "string" ? given.event.toUpperCase() : null;
  if (!EVENTS.has(event))
    throw new JoinError(
      `invalid postgres_changes event ${JSON.stringify(given.event)}: use *, INSERT, UPDATE or DELETE`,
    );
  const schema = given.schema ?? "public";
  const table = given.table ?? "*";
  const known = table === "*" || tables.has(table);
  if ((schema !== "public" && schema !== "*") || !known) {
    throw new JoinError(`Unable to subscribe to changes with given parameters: no table ${schema}.${table}`);
  }
  let conditions = [];
  if (given.filter !== undefined && given.filter !== null && given.filter !== "") {
    if (typeof given.filter !== "string") throw new JoinError("a postgres_changes filter must be a string");
    if (table === "*") throw new JoinError("a postgres_changes filter needs a table");
    try {
      conditions = parseChangeFilter(given.filter, tables.get(table));
    } catch (error) {
      if (error instanceof FilterError) throw new JoinError(`Error parsing filter params: ${error.message}`);
      throw error;
    }
  }
  return { id: nextId(), echo: given, event, table, conditions };
}

/** The ids of a channel's bindings that a change meets (its new row, or for a delete its old row). */
export function matchingBindingIds(channel, change) {
  const image = change.type === "DELETE" ? change.old_record : change.record;
  return channel.bindings
    .filter(
      (b) =>
        (b.event === "*" || b.event === change.type) &&
        (b.table === "*" || b.table === change.table_name) &&
        matchesFilter(b.conditions, image),
    )
    .map((b) => b.id);
}

/**
 * send(message) writes one message to the client; nextBindingId() numbers
 * bindings uniquely across connections; sessions tells whether a token's
 * session still lives. receive() returns a promise: take one message at a time.
 */
export function realtimeConnection({ settings, sessions, tables, nextBindingId, send }) {
  const auth = { settings, sessions };
  const channels = new Map();

  const reply = (msg, status, response = {}) =>
    send({ join_ref: msg.join_ref, ref: msg.ref, topic: msg.topic, event: "phx_reply", payload: { status, response } });
  const push = (channel, event, payload) =>
    send({ join_ref: channel.joinRef, ref: null, topic: channel.topic, event, payload });
  const subTopic = (channel) => channel.topic.slice(TOPIC_PREFIX.length);

  function close(channel, systemMessage) {
    if (channels.get(channel.topic) !== channel) return;
    channels.delete(channel.topic);
    if (systemMessage)
      push(channel, "system", {
        extension: "system",
        status: "error",
        message: systemMessage,
        channel: subTopic(channel),
      });
    push(channel, "phx_close", {});
  }

  async function join(msg) {
    const config = msg.payload.config ?? {};
    try {
      if (config.private === true) throw new JoinError("private channels are not supported by this backend");
      const subscriber = await subscriberOf(msg.payload.access_token, auth);
      const given = config.postgres_changes ?? [];
      if (!Array.isArray(given)) throw new JoinError("postgres_changes must be a list of bindings");
      const bindings = given.map((b) => parseBinding(b, tables, nextBindingId));
      const previous = channels.get(msg.topic);
      if (previous) close(previous);
      const channel = { topic: msg.topic, joinRef: msg.join_ref ?? msg.ref, subscriber, bindings };
      channels.set(msg.topic, channel);
      reply(msg, "ok", { postgres_changes: bindings.map((b) => ({ ...b.echo, id: b.id })) });
      if (bindings.length) {
        push(channel, "system", {
          extension: "postgres_changes",
          status: "ok",
          message: "Subscribed to PostgreSQL",
          channel: subTopic(channel),
        });
      }
    } catch (error) {
      if (!(error instanceof JoinError)) throw error;
      reply(msg, "error", { reason: error.message });
    }
  }

  async function updateToken(msg, channel) {
    try {
      channel.subscriber = await subscriberOf(msg.payload.access_token, auth);
      reply(msg, "ok");
    } catch (error) {
      if (!(error instanceof JoinError)) throw error;
      reply(msg, "error", { reason: error.message });
      close(channel, error.message);
    }
  }

  async function receive(msg) {
    if (msg.topic === "phoenix") {
      if (msg.event === "heartbeat") reply(msg, "ok");
      else reply(msg, "error", { reason: "unmatched topic" });
      return;
    }
    if (msg.event === "phx_join" && msg.topic.startsWith(TOPIC_PREFIX)) return join(msg);
    const channel = channels.get(msg.topic);
    if (!channel) return reply(msg, "error", { reason: "unmatched topic" });
    if (msg.event === "phx_leave") {
      reply(msg, "ok");
      close(channel);
    } else if (msg.event === "access_token") await updateToken(msg, channel);
    else reply(msg, "error", { reason: `event ${msg.event} is not supported by this backend` });
  }

  /** Pushes a change to a channel that is still joined; a subscriber whose token ran out is closed instead. */
  function deliver(channel, subscriber, payload) {
    if (channels.get(channel.topic) !== channel || channel.subscriber !== subscriber) return;
    if (subscriber.expiresAt <= Date.now()) return close(channel, "Token has expired");
    push(channel, "postgres_changes", payload);
  }

  /** Closes the channels whose subscribers' sessions are among `ended` (a set of session ids). */
  function closeEnded(ended) {
    for (const channel of [...channels.values()])
      if (ended.has(channel.subscriber.sessionId)) close(channel, SESSION_ENDED_MESSAGE);
  }

  return { receive, deliver, closeEnded, channels: () => [...channels.values()] };
}
