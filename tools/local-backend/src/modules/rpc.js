// Remote procedures under POST /rest/v1/rpc/<name>, in the PostgREST
// dialect: a JSON object of named arguments, answered as rows. Only the
// procedures listed here are callable, each with its own arguments; values
// are always bound, never written into a statement. Two kinds:
// - statements of our own, run with the caller's id as $1, that answer only
//   what the caller may already see (through shares);
// - database functions, run as the caller under the row rules.
import { normalEmail } from "../addresses.js";
import { identifyCaller } from "../caller.js";
import { UUID } from "../functions/values.js";
import { HttpError, json, parseJson } from "../http.js";
import { postgresError } from "../rest/errors.js";

const MAX_ITEMS = 500;

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

function listArgument(body, name, check) {
  const value = body?.[name];
  if (
    !Array.isArray(value) ||
    value.length > MAX_ITEMS ||
    !value.every((item) => typeof item === "string" && check(item))
  ) {
    throw new HttpError(400, {
      code: "22023",
      details: null,
      hint: null,
      message: `${name} must be a list of at most ${MAX_ITEMS} values`,
    });
  }
  return value;
}

// Addresses the caller deals with: its own, those it invited, and the owners
// of the shares that invite it.
const KNOWN_EMAILS = `
  with me as (select id, lower(email) as email from auth.users where id = $1),
  known as (
    select email from me
    union select lower(btrim(e)) from public.note_shares s, unnest(s.invited_emails) as t(e) where s.owner_id = $1
    union select lower(u.email) from public.note_shares s join auth.users u on u.id = s.owner_id, me
     where exists (select 1 from unnest(s.invited_emails) as t(e) where lower(btrim(e)) = me.email))`;

const STATEMENTS = {
  get_share_participants: {
    args: (body) => [listArgument(body, "emails", () => true).map(normalEmail)],
    sql: `${KNOWN_EMAILS}
      select lower(u.email) as email, s.display_name, s.username from auth.users u left join public.user_settings s on s.user_id = u.id
       where lower(u.email) = any($2::text[]) and lower(u.email) in (select email from known) order by 1`,
  },
  get_display_names: {
    args: (body) => [listArgument(body, "user_ids", (id) => UUID.test(id))],
    sql: `${KNOWN_EMAILS}
      select u.id as user_id, s.display_name from auth.users u left join public.user_settings s on s.user_id = u.id
       where u.id = any($2::uuid[]) and lower(u.email) in (select email from known) order by 1`,
  },
};

// Database functions and their parameter names.
const FUNCTIONS = new Map([["create_api_key", ["p_name"]]]);

const notFound = (name) =>
  new HttpError(404, {
    code: "PGRST202",
    details: null,
    hint: null,
    message: `Could not find the function public.${name} in the schema cache`,
  });

export function rpcModule({ db, settings, sessions }) {
  async function runStatement(name, caller, body) {
    if (!caller.userId)
      throw new HttpError(401, {
        code: "42501",
        details: null,
        hint: null,
        message: `permission denied for function ${name}`,
      });
    const procedure = STATEMENTS[name];
    const { rows } = await db.query(procedure.sql, [caller.userId, ...procedure.args(body)]);
    return json(200, rows);
  }

  async function runFunction(name, caller, body) {
    const params = FUNCTIONS.get(name);
    const unknown = Object.keys(body).filter((key) => !params.includes(key));
    if (unknown.length) {
      throw new HttpError(404, {
        code: "PGRST202",
        details: null,
        hint: null,
        message: `Could not find the function public.${name}(${Object.keys(body).join(", ")}) in the schema cache`,
      });
    }
    const args = params.map((param, i) => `${param} => $${i + 1}`).join(", ");
    const values = params.map((param) =>
      body[param] === undefined || body[param] === null
        ? null
        : typeof body[param] === "object"
          ? JSON.stringify(body[param])
          : String(body[param]),
    );
    try {
      // Rows as JSON built by Postgres, so values read as they do through the table routes.
      const statement = `select coalesce(json_agg(r), '[]'::json) as body from public.${name}(${args}) r`;
      const [{ body: rows }] = await db.asCaller(caller, async (tx) => (await tx.query(statement, values)).rows);
      return json(200, rows);
    } catch (error) {
      throw postgresError(error, caller);
    }
  }

  async function handle(req, ctx) {
    const caller = await identifyCaller(req, { settings, sessions });
    const name = ctx.params.name;
    const isStatement = Object.hasOwn(STATEMENTS, name);
    if (!isStatement && !FUNCTIONS.has(name)) throw notFound(name);
    const body = parseJson(await ctx.body()) ?? {};
    if (!isObject(body))
      throw new HttpError(400, { code: "PGRST102", details: null, hint: null, message: "Expected a JSON object" });
    return isStatement ? runStatement(name, caller, body) : runFunction(name, caller, body);
  }

  return [{ methods: ["POST"], pattern: "/rest/v1/rpc/:name", handler: handle }];
}
