// node-postgres over the server's socket, returning results as the callers
// of the database have always had them: { rows, fields, affectedRows }, int8
// as a number (a BigInt past 2^53), dates and timestamps as Date objects
// (infinity as ±Infinity), JSON parsed.
import pg from "pg";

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

/** One connection, for the work of starting (migrations, import). */
export async function connectOnce(socketDir) {
  const client = new pg.Client(connectionOf(socketDir));
  await client.connect();
  return client;
}

/** A pool over the server, with query, transaction, exec and listen; `arrays` from arrayTypes(). */
export function openPool(socketDir, size, arrays) {
  const connection = connectionOf(socketDir, arrays);
  const pool = new pg.Pool({ ...connection, max: size, idleTimeoutMillis: 30_000 });
  // An idle connection that the server closed is dropped by the pool; the next query opens another.
  pool.on("error", (error) => console.error("[local-backend] database connection lost:", error.message));
  const listeners = new Set();

  async function transaction(fn) {
    const client = await pool.connect();
    let broken = null;
    try {
      await client.query("begin");
      const tx = { query: async (sql, params = []) => answer(await client.query(sql, params)) };
      const result = await fn(tx);
      await client.query("commit");
      return result;
    } catch (error) {
      await client.query("rollback").catch((failed) => {
        broken = failed;
      });
      throw error;
    } finally {
      client.release(broken ?? undefined);
    }
  }

  return {
    query: async (sql, params = []) => answer(await pool.query(sql, params)),
    /** Several statements in one text, without parameters. */
    exec: async (sql) => answer(await pool.query(sql)),
    transaction,
    /** Calls onNotify on each notification of `channel`; returns unlisten(). */
    async listen(channel, onNotify) {
      const client = new pg.Client(connection);
      client.on("error", (error) => console.error("[local-backend] database listener lost:", error.message));
      await client.connect();
      client.on("notification", (message) => {
        if (message.channel === channel) onNotify(message.payload);
      });
      await client.query(`listen "${channel.replaceAll('"', '""')}"`);
      listeners.add(client);
      return async () => {
        if (!listeners.delete(client)) return;
        await client.end().catch(() => {});
      };
    },
    async close() {
      for (const client of listeners) await client.end().catch(() => {});
      listeners.clear();
      await pool.end();
    },
  };
}
