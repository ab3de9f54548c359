// Row rules on pushes: whether a subscriber's user may see a row image (the
// new row of an insert or update, the old row of a delete). Each table's
// SELECT policies are evaluated on the image by Postgres itself, in a query
// run as that user (role and claims as for REST), so that the policies'
// functions and subqueries see exactly what the user's REST requests would.
// Policy texts come from the catalog (this backend's own schema), never from
// a client.
import { quoteIdent } from "../catalog.js";

const ROLES = ["anon", "authenticated"];

/** table → { rowSecurity, readers: Set(role), policies: [{ permissive, roles, qual }] } */
export async function loadRowRules(db) {
  const { rows: tables } = await db.query(
    `select c.relname as name, c.relrowsecurity as row_security,
            array(select r from unnest($1::text[]) r where has_table_privilege(r, c.oid, 'SELECT')) as readers
       from pg_class c where c.relnamespace = 'public'::regnamespace and c.relkind = 'r'`,
    [ROLES],
  );
  const { rows: policies } = await db.query(
    `select tablename, permissive = 'PERMISSIVE' as permissive, roles::text[] as roles, qual
       from pg_policies where schemaname = 'public' and cmd in ('SELECT', 'ALL') and qual is not null`,
  );
  const rules = new Map(
    tables.map((t) => [t.name, { rowSecurity: t.row_security, readers: new Set(t.readers), policies: [] }]),
  );
  for (const p of policies)
    rules.get(p.tablename)?.policies.push({ permissive: p.permissive, roles: p.roles, qual: p.qual });
  return rules;
}

/** The condition a row must meet for role, as Postgres combines policies; null when no row can be seen. */
function visibilityCondition(rule, role) {
  if (!rule?.readers.has(role)) return null;
  if (!rule.rowSecurity) return "true";
  const applies = rule.policies.filter((p) => p.roles.includes("public") || p.roles.includes(role));
  const permissive = applies.filter((p) => p.permissive).map((p) => `(${p.qual})`);
  if (permissive.length === 0) return null;
  const restrictive = applies.filter((p) => !p.permissive).map((p) => `(${p.qual})`);
  return [`(${permissive.join(" or ")})`, ...restrictive].join(" and ");
}

/** The indexes of the images of table that caller may see. */
export async function visibleImages(db, rules, tableName, caller, images) {
  const condition = visibilityCondition(rules.get(tableName), caller.userId ? "authenticated" : "anon");
  if (!condition || images.length === 0) return new Set();
  const table = quoteIdent(tableName);
  const text = `select _rt_image._rt_ord::int as ord
                  from json_array_elements($1::text::json) with ordinality as _rt_image(_rt_value, _rt_ord),
                       lateral json_populate_record(null::public.${table}, _rt_image._rt_value) as ${table}
                 where ${condition}`;
  const { rows } = await db.asCaller(caller, (tx) => tx.query(text, [JSON.stringify(images)]));
  return new Set(rows.map((row) => row.ord - 1));
}
