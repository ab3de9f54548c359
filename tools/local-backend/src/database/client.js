// node-postgres over the server's socket, returning results as the callers
// of the database have always had them: { rows, fields, affectedRows }, int8
// as a number (a BigInt past 2^53), dates and timestamps as Date objects
// (infinity as ±Infinity), JSON parsed. A connection the server drops is
// replaced; the statement that was on it fails as one to try again
// (CONNECTION_LOST), and a statement refused for want of space says so.
import pg from "pg";
import { DISK_FULL_MESSAGE, isDiskFull } from "../disk-full.js";
import { CONNECTION_LOST, DATABASE_UNAVAILABLE, lostDatabase } from "../postgres-errors.js";

const INT8 = 20;
const DATE_TYPES = new Set([1082, 1114, 1184]);

const parseInt8 = (text) => {
  const value = BigInt(text);
  return value < Number.MIN_SAFE_INTEGER || value > Number.MAX_SAFE_INTEGER ? value : Number(value);
};
const parseDate = (text) => (text === "infinity" ? Infinity : text === "-infinity" ? -Infinity : new Date(text));

/**
 * Value parsers; `arrays` maps each array type to its element type, so that
 * every array (of names, enums, dates, ...) comes back as an array of parsed
 * elements.
 */
function typesOf(arrays) {
  const parserOf = (oid, format = "text") => {
    if (oid === INT8) return parseInt8;
    if (DATE_TYPES.has(oid)) return parseDate;
    const element = arrays.get(oid);
    if (element !== undefined && format === "text") {
      const parseElement = parserOf(element);
      return (text) => pg.types.arrayParser.create(text, (item) => (item === null ? null : parseElement(item))).parse();
    }
    return pg.types.getTypeParser(oid, format);
  };
  return { getTypeParser: parserOf };
}

/** Every array type of the database and its element type. */
export async function arrayTypes(client) {
  const { rows } = await client.query(
    "select oid::int as oid, typelem::int as element from pg_type where typcategory = 'A' and typelem <> 0",
  );
  return new Map(rows.map((row) => [row.oid, row.element]));
}

/**
 * The error as the backend's callers answer it: a lost connection or a full
 * disk in words a user can act on; a server that is down while its disk has
 * no room to start it is a full disk too (`server.waitingForRoom`).
 */
function plainError(error, server) {
  if (isDiskFull(error)) return Object.assign(error, { message: DISK_FULL_MESSAGE });
  if (!lostDatabase(error)) return error;
  const [code, message] = server?.waitingForRoom
    ? ["53100", DISK_FULL_MESSAGE]
    : [CONNECTION_LOST, DATABASE_UNAVAILABLE];
  return Object.assign(new Error(message, { cause: error }), { code, severity: "ERROR" });
}

// A node-postgres client with no listener for "error" takes the process down
// when its connection drops; the statement on it fails all the same.
const ignoreDrop = () => {};

// Seconds between tries to open the listening connection again, and between the lines saying so.
const RELISTEN_MS = 500;
const LOG_EVERY_MS = 10_000;

const answer = (result) => {
  const last = Array.isArray(result) ? result.at(-1) : result;
  return { rows: last.rows, fields: last.fields, affectedRows: last.rowCount ?? 0 };
};

const connectionOf = (socketDir, arrays = new Map()) => ({
  host: socketDir,
  user: "postgres",
  database: "postgres",
  types: typesOf(arrays),
});

// A server that takes a connection and never answers must not hold up a start for ever.
const CONNECT_MS = 10_000;

/** One connection, for the work of starting (migrations, import). */
export async function connectOnce(socketDir) {
  const client = new pg.Client({ ...connectionOf(socketDir), connectionTimeoutMillis: CONNECT_MS });
  client.on("error", ignoreDrop);
  await client.connect();
  return client;
}

/**
 * Calls onNotify(payload) on each notification of `channel` on a connection
 * of its own, opened again whenever it drops; onNotify(null) once it is
 * back, for what came meanwhile. Resolves once listening; returns unlisten().
 */
async function listenOn(connection, channel, onNotify) {
  let client = null;
  let closed = false;
  let timer = null;
  let lastLine = 0;
  const reopen = () => {
    if (closed || timer) return;
    if (Date.now() - lastLine > LOG_EVERY_MS) {
      lastLine = Date.now();
      console.error("[local-backend] database listener lost; opening it again");
    }
    timer = setTimeout(() => {
      timer = null;
      open().then(() => onNotify(null), reopen);
    }, RELISTEN_MS);
  };
  async function open() {
    const opened = new pg.Client(connection);
    opened.on("error", ignoreDrop);
    opened.on("end", () => {
      if (client === opened) client = null;
      reopen();
    });
    opened.on("notification", (message) => {
      if (message.channel === channel) onNotify(message.payload ?? "");
    });
    try {
      await opened.connect();
      await opened.query(`listen "${channel.replaceAll('"', '""')}"`);
    } catch (error) {
      await opened.end().catch(() => {});
      throw error;
    }
    if (closed) await opened.end().catch(() => {});
    else client = opened;
  }
  await open();
  return async () => {
    closed = true;
    clearTimeout(timer);
    await client?.end().catch(() => {});
  };
}

/**
 * A pool over the server, with query, transaction, exec and listen; `arrays`
 * from arrayTypes(), `server` the supervisor's state ({ waitingForRoom }).
 */
export function openPool(socketDir, size, arrays, server = { waitingForRoom: false }) {
  /** Runs `work`, its failure made plain. */
  async function plainly(work) {
    try {
      return await work();
    } catch (error) {
      throw plainError(error, server);
    }
  }

  const connection = connectionOf(socketDir, arrays);
  const pool = new pg.Pool({ ...connection, max: size, idleTimeoutMillis: 30_000 });
  // The pool listens for a client's errors only while it lends or holds it,
  // once each time: a dying connection that reports twice (the server's own
  // message, then the socket's end) would otherwise take the process down.
  pool.on("connect", (client) => client.on("error", ignoreDrop));
  // An idle connection that the server closed is dropped by the pool; the next query opens another.
  let lastLine = 0;
  pool.on("error", (error) => {
    if (Date.now() - lastLine < LOG_EVERY_MS) return;
    lastLine = Date.now();
    console.error("[local-backend] database connection lost:", error.message);
  });
  const listeners = new Set();

  async function transaction(fn) {
    const client = await plainly(() => pool.connect());
    // A connection that dropped is never given back to the pool.
    let broken = null;
    const dropped = (error) => {
      broken = error;
    };
    client.on("error", dropped);
    try {
      await plainly(() => client.query("begin"));
      const tx = { query: (sql, params = []) => plainly(async () => answer(await client.query(sql, params))) };
      const result = await fn(tx);
      await plainly(() => client.query("commit"));
      return result;
    } catch (error) {
      if (!broken)
        await client.query("rollback").catch((failed) => {
          broken = failed;
        });
      throw plainError(error, server);
    } finally {
      client.removeListener("error", dropped);
      client.release(broken ?? undefined);
    }
  }

  return {
    query: (sql, params = []) => plainly(async () => answer(await pool.query(sql, params))),
    /** Several statements in one text, without parameters. */
    exec: (sql) => plainly(async () => answer(await pool.query(sql))),
    transaction,
    async listen(channel, onNotify) {
      const unlisten = await listenOn(connection, channel, onNotify);
      listeners.add(unlisten);
      return async () => {
        if (listeners.delete(unlisten)) await unlisten();
      };
    },
    async close() {
      for (const unlisten of listeners) await unlisten();
      listeners.clear();
      await pool.end();
    },
  };
}
