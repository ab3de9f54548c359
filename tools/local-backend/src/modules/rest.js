// The REST interface in the PostgREST dialect under /rest/v1/<table>.
import { identifyCaller } from "../caller.js";
import { HttpError, empty, json, parseJson } from "../http.js";
import { parsePrefer, parseQuery } from "../rest/query.js";
import { buildCount, buildDelete, buildInsert, buildSelect, buildUpdate } from "../rest/sql.js";

const OBJECT_TYPE = "application/vnd.pgrst.object+json";

/** Postgres error codes and the status PostgREST answers them with. */
function statusOf(code, caller) {
  if (code === "42501") return caller.userId ? 403 : 401;
  if (code === "23505" || code === "23503") return 409;
  if (code?.startsWith("23") || code?.startsWith("22")) return 400;
  if (code === "42703" || code === "42P01" || code === "42883") return 400;
  if (code === "P0001") return 400;
  return 500;
}

export function postgresError(error, caller) {
  if (error instanceof HttpError) return error;
  if (!error?.code) return error;
  const details = error.detail ?? (error.code === "23505" && error.constraint ? `Key violates unique constraint "${error.constraint}".` : null);
  return new HttpError(statusOf(error.code, caller), { code: error.code, details, hint: error.hint ?? null, message: error.message });
}

function contentRange(offset, rows, total) {
  const start = offset ?? 0;
  const range = rows === 0 ? "*" : `${start}-${start + rows - 1}`;
  return `${range}/${total ?? "*"}`;
}

function answerRows(req, status, rows, extraHeaders = {}) {
  const accept = req.headers.accept ?? "";
  if (accept.includes(OBJECT_TYPE)) {
    if (rows.length !== 1) {
      throw new HttpError(406, {
        code: "PGRST116",
        details: `The result contains ${rows.length} rows`,
        hint: null,
        message: "JSON object requested, multiple (or no) rows returned",
      });
    }
    return json(status, rows[0], extraHeaders);
  }
  return json(status, rows, extraHeaders);
}

export function restModule({ db, catalog, settings }) {
  async function handle(req, ctx) {
    const caller = identifyCaller(req, settings);
    const name = decodeURIComponent(ctx.params.table);
    const table = catalog.tables.get(name);
    if (!table) {
      throw new HttpError(404, { code: "PGRST205", details: null, hint: null, message: `Could not find the table 'public.${name}' in the schema cache` });
    }
    const query = parseQuery(ctx.url.searchParams);
    const prefer = parsePrefer(req.headers.prefer);
    try {
      return await db.asCaller(caller, async (tx) => {
        const run = async (statement) => (await tx.query(statement.text, statement.values)).rows;
        if (req.method === "GET" || req.method === "HEAD") {
          const rows = (await run(buildSelect(table, query)))[0].body;
          const total = prefer.count ? (await run(buildCount(table, query)))[0].count : null;
          const headers = { "Content-Range": contentRange(query.offset, rows.length, total) };
          if (req.method === "HEAD") return empty(200, headers);
          return answerRows(req, 200, rows, headers);
        }
        if (req.method === "POST") {
          const body = parseJson(await ctx.body());
          const rows = Array.isArray(body) ? body : [body ?? {}];
          return write(req, prefer, 201, await run(buildInsert(table, query, prefer, rows)));
        }
        if (req.method === "PATCH") {
          const patch = parseJson(await ctx.body()) ?? {};
          if (typeof patch !== "object" || Array.isArray(patch)) throw new HttpError(400, { code: "PGRST102", details: null, hint: null, message: "Expected a JSON object" });
          const statement = buildUpdate(table, query, prefer, patch);
          return write(req, prefer, 200, statement ? await run(statement) : []);
        }
        if (req.method === "DELETE") return write(req, prefer, 200, await run(buildDelete(table, query, prefer)));
        throw new HttpError(405, { message: `Method ${req.method} not allowed` });
      });
    } catch (error) {
      throw postgresError(error, caller);
    }
  }

  function write(req, prefer, status, result) {
    if (prefer.return !== "representation") return empty(status === 201 ? 201 : 204);
    return answerRows(req, status, result[0]?.body ?? []);
  }

  return [{ methods: ["GET", "HEAD", "POST", "PATCH", "DELETE"], pattern: "/rest/v1/:table", handler: handle }];
}
