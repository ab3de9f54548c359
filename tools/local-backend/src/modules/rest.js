// The REST interface in the PostgREST dialect under /rest/v1/<table>.
import { identifyCaller } from "../caller.js";
import { empty, HttpError, json, parseJson } from "../http.js";
import { postgresError } from "../rest/errors.js";
import { parsePrefer, parseQuery } from "../rest/query.js";
import { buildCount, buildDelete, buildInsert, buildSelect, buildUpdate } from "../rest/sql.js";

const OBJECT_TYPE = "application/vnd.pgrst.object+json";

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

/** A path segment decoded; one with a broken escape stays as it came (and names no table). */
function decodedOrRaw(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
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

export function restModule({ db, catalog, settings, sessions }) {
  async function handle(req, ctx) {
    const caller = await identifyCaller(req, { settings, sessions });
    const name = decodedOrRaw(ctx.params.table);
    const table = catalog.tables.get(name);
    if (!table) {
      throw new HttpError(404, {
        code: "PGRST205",
        details: null,
        hint: null,
        message: `Could not find the table 'public.${name}' in the schema cache`,
      });
    }
    const query = parseQuery(ctx.url.searchParams);
    const prefer = parsePrefer(req.headers.prefer);
    // Read before the transaction: a slow body holds up no other request.
    const body = req.method === "POST" || req.method === "PATCH" ? parseJson(await ctx.body()) : undefined;
    try {
      return await db.asCaller(caller, async (tx) => {
        const run = async (statement) => (await tx.query(statement.text, statement.values)).rows;
        if (req.method === "GET" || req.method === "HEAD") {
          const rows = (await run(buildSelect(catalog, table, query)))[0].body;
          const total = prefer.count ? (await run(buildCount(catalog, table, query)))[0].count : null;
          const headers = { "Content-Range": contentRange(query.offset, rows.length, total) };
          if (req.method === "HEAD") return empty(200, headers);
          return answerRows(req, 200, rows, headers);
        }
        if (req.method === "POST") {
          const rows = body === undefined ? [{}] : Array.isArray(body) ? body : [body];
          if (!rows.every(isObject))
            throw new HttpError(400, {
              code: "PGRST102",
              details: null,
              hint: null,
              message: "Expected a JSON object or an array of JSON objects",
            });
          if (rows.length === 0) return write(req, prefer, 201, []);
          return write(req, prefer, 201, await run(buildInsert(catalog, table, query, prefer, rows)));
        }
        if (req.method === "PATCH") {
          const patch = body === undefined ? {} : body;
          if (!isObject(patch))
            throw new HttpError(400, {
              code: "PGRST102",
              details: null,
              hint: null,
              message: "Expected a JSON object",
            });
          const statement = buildUpdate(catalog, table, query, prefer, patch);
          return write(req, prefer, 200, statement ? await run(statement) : []);
        }
        if (req.method === "DELETE")
          return write(req, prefer, 200, await run(buildDelete(catalog, table, query, prefer)));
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
