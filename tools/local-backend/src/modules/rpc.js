// Remote procedures under POST /rest/v1/rpc/<name>, in the PostgREST
// dialect: the body holds the named arguments, the answer is rows. Each
// procedure answers only what its caller may already see through shares.
import { identifyCaller } from "../caller.js";
import { HttpError, json, parseJson } from "../http.js";

const MAX_ITEMS = 500;

function listArgument(body, name, check) {
  const value = body?.[name];
  if (!Array.isArray(value) || value.length > MAX_ITEMS || !value.every((item) => typeof item === "string" && check(item))) {
    throw new HttpError(400, { code: "22023", details: null, hint: null, message: `${name} must be a list of at most ${MAX_ITEMS} values` });
  }
  return value;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// Addresses the caller deals with: its own, those it invited, and the owners
// of the shares that invite it.
const KNOWN_EMAILS = `
  with me as (select id, lower(email) as email from auth.users where id = $1),
  known as (
    select email from me
    union select lower(btrim(e)) from public.note_shares s, unnest(s.invited_emails) as t(e) where s.owner_id = $1
    union select lower(u.email) from public.note_shares s join auth.users u on u.id = s.owner_id, me
     where exists (select 1 from unnest(s.invited_emails) as t(e) where lower(btrim(e)) = me.email))`;

const PROCEDURES = {
  get_share_participants: {
    args: (body) => [listArgument(body, "emails", () => true).map((email) => email.trim().toLowerCase())],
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

export function rpcModule({ db, settings }) {
  async function handle(req, ctx) {
    const caller = identifyCaller(req, settings);
    const procedure = Object.hasOwn(PROCEDURES, ctx.params.name) ? PROCEDURES[ctx.params.name] : null;
    if (!procedure) {
      throw new HttpError(404, { code: "PGRST202", details: null, hint: null, message: `Could not find the function public.${ctx.params.name} in the schema cache` });
    }
    if (!caller.userId) throw new HttpError(401, { code: "42501", details: null, hint: null, message: `permission denied for function ${ctx.params.name}` });
    const args = procedure.args(parseJson(await ctx.body()) ?? {});
    const { rows } = await db.query(procedure.sql, [caller.userId, ...args]);
    return json(200, rows);
  }

  return [{ methods: ["POST"], pattern: "/rest/v1/rpc/:name", handler: handle }];
}
