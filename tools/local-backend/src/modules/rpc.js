// Remote procedures under /rest/v1/rpc/<name>, in the PostgREST dialect: a
// JSON object of named arguments, answered as the procedure's rows. Only the
// procedures listed here are callable, each with its own argument names;
// values are always bound, never written into the statement.
import { identifyCaller } from "../caller.js";
import { HttpError, json, parseJson } from "../http.js";
import { postgresError } from "./rest.js";

const PROCEDURES = new Map([["create_api_key", ["p_name"]]]);

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

export function rpcModule({ db, settings }) {
  async function handle(req, ctx) {
    const caller = identifyCaller(req, settings);
    const name = ctx.params.name;
    const params = PROCEDURES.get(name);
    if (!params) {
      throw new HttpError(404, { code: "PGRST202", details: null, hint: null, message: `Could not find the function public.${name} in the schema cache` });
    }
    const body = parseJson(await ctx.body()) ?? {};
    if (!isObject(body)) throw new HttpError(400, { code: "PGRST102", details: null, hint: null, message: "Expected a JSON object" });
    const unknown = Object.keys(body).filter((key) => !params.includes(key));
    if (unknown.length) {
      throw new HttpError(404, { code: "PGRST202", details: null, hint: null, message: `Could not find the function public.${name}(${Object.keys(body).join(", ")}) in the schema cache` });
    }
    const args = params.map((param, i) => `${param} => $${i + 1}`).join(", ");
    const values = params.map((param) => (body[param] === undefined || body[param] === null ? null : typeof body[param] === "object" ? JSON.stringify(body[param]) : String(body[param])));
    try {
      // Rows as JSON built by Postgres, so values read as they do through the table routes.
      const statement = `select coalesce(json_agg(r), '[]'::json) as body from public.${name}(${args}) r`;
      const [{ body: rows }] = await db.asCaller(caller, async (tx) => (await tx.query(statement, values)).rows);
      return json(200, rows);
    } catch (error) {
      throw postgresError(error, caller);
    }
  }

  return [{ methods: ["POST"], pattern: "/rest/v1/rpc/:name", handler: handle }];
}
