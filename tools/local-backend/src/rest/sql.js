// Builds parameterised SQL for one REST request against one whitelisted
// table. Only catalog names (quoted), fixed keywords and our own aliases are
// pasted into the text; every value travels as a parameter. Embedded
// resources are correlated subqueries run as the same caller, so the row
// rules leave out every embedded row the caller may not see.
import { quoteIdent } from "../catalog.js";
import { badRequest } from "./query.js";
import { resolveRelationship } from "./relations.js";

const COMPARISONS = { eq: "=", neq: "<>", gt: ">", gte: ">=", lt: "<", lte: "<=", cs: "@>", cd: "<@", ov: "&&" };
const IS_SQL = { null: "is null", true: "is true", false: "is false", unknown: "is unknown" };
// Casts a select item may ask for ("column::type").
const CASTS = new Set([
  "text",
  "integer",
  "int",
  "bigint",
  "numeric",
  "boolean",
  "json",
  "jsonb",
  "uuid",
  "date",
  "timestamptz",
]);

class Statement {
  constructor(catalog) {
    this.catalog = catalog;
    this.values = [];
    this.aliases = 0;
    // The paths of the embedded resources the select list names.
    this.paths = new Set();
  }
  add(value) {
    this.values.push(value);
    return `$${this.values.length}`;
  }
  alias() {
    return `_t${this.aliases++}`;
  }
}

function column(table, name) {
  const found = table.columns.get(name);
  if (!found) throw badRequest(`column ${table.name}.${name} does not exist`, "42703");
  return found;
}

const tableName = (table) => `public.${quoteIdent(table.name)}`;
const columnRef = (alias, table, name) => `${alias}.${quoteIdent(column(table, name).name)}`;

/** The embedded resources of a select list, each resolved, with the path its parameters use. */
function embedsOf(st, table, items, path) {
  return items
    .filter((item) => item.type === "embed")
    .map((item) => {
      const embedPath = path ? `${path}.${item.alias}` : item.alias;
      st.paths.add(embedPath);
      return { item, relation: resolveRelationship(st.catalog, table, item), path: embedPath };
    });
}

/** Parameters for an embedded resource the select list does not name are refused, not ignored. */
function checkEmbeddedParameters(st, query) {
  for (const path of query.embedded.keys()) {
    if (!st.paths.has(path)) throw badRequest(`'${path}' is not an embedded resource in this request`, "PGRST108");
  }
}

/** The parameters of an embedded level (filters, order, paging), none when the request gives none. */
const levelOf = (query, path) => query.embedded.get(path) ?? { filters: [], order: [], limit: null, offset: null };

function conditionSql(st, table, alias, node) {
  if (node.kind !== "condition") {
    const joined = node.items
      .map((item) => conditionSql(st, table, alias, item))
      .join(node.kind === "or" ? " or " : " and ");
    return node.negated ? `not (${joined})` : `(${joined})`;
  }
  const col = column(table, node.column);
  const ident = `${alias}.${quoteIdent(col.name)}`;
  const cast = (value) => `${st.add(value)}::text::${col.type}`;
  let sql;
  if (node.op === "is") sql = `${ident} ${IS_SQL[node.value]}`;
  else if (node.op === "in") sql = node.values.length ? `${ident} in (${node.values.map(cast).join(", ")})` : "false";
  else if (node.op === "like" || node.op === "ilike")
    sql = `${ident}::text ${node.op} ${st.add(node.value.replaceAll("*", "%"))}::text`;
  else sql = `${ident} ${COMPARISONS[node.op]} ${cast(node.value)}`;
  return node.negated ? `not (${sql})` : sql;
}

const joinCondition = (relation, parentAlias, parent, alias) =>
  relation.pairs.map(([p, c]) => `${columnRef(alias, relation.table, c)} = ${columnRef(parentAlias, parent, p)}`);

/**
 * The conditions of one level: its filters, "embed=is.null" / "embed=not.is.null"
 * on an embedded resource, and for each !inner embed that a matching row exists.
 */
function levelConditions(st, table, alias, level, embeds, query) {
  const terms = [];
  for (const node of level.filters) {
    const embed =
      node.kind === "condition" && !table.columns.has(node.column)
        ? embeds.find((e) => e.item.alias === node.column)
        : null;
    if (embed) {
      if (node.op !== "is" || node.value !== "null")
        throw badRequest(`only is.null and not.is.null filter an embedded resource (${node.column})`);
      const exists = existsSql(st, table, alias, embed, query);
      terms.push(node.negated ? exists : `not ${exists}`);
    } else terms.push(conditionSql(st, table, alias, node));
  }
  for (const embed of embeds) if (embed.item.inner) terms.push(existsSql(st, table, alias, embed, query));
  return terms;
}

/** An embedded resource's level as a correlated subquery sees it: its alias, its own embeds and its conditions (the join first). */
function embeddedLevel(st, parent, parentAlias, embed, query) {
  const alias = st.alias();
  const { table } = embed.relation;
  const level = levelOf(query, embed.path);
  const children = embedsOf(st, table, embed.item.select, embed.path);
  const terms = [
    ...joinCondition(embed.relation, parentAlias, parent, alias),
    ...levelConditions(st, table, alias, level, children, query),
  ];
  return { alias, table, level, children, terms };
}

function existsSql(st, parent, parentAlias, embed, query) {
  const { alias, table, terms } = embeddedLevel(st, parent, parentAlias, embed, query);
  return `exists (select 1 from ${tableName(table)} ${alias} where ${terms.join(" and ")})`;
}

function orderClause(st, table, alias, order) {
  if (order.length === 0) return "";
  const terms = order.map(
    (o) => `${columnRef(alias, table, o.column)} ${o.direction}${o.nulls ? ` nulls ${o.nulls}` : ""}`,
  );
  return ` order by ${terms.join(", ")}`;
}

function pagingClause(st, level) {
  let text = "";
  if (level.limit !== null) text += ` limit ${st.add(String(level.limit))}::text::bigint`;
  if (level.offset !== null) text += ` offset ${st.add(String(level.offset))}::text::bigint`;
  return text;
}

/** The select list of one level: its columns, and a subquery for each embedded resource. */
function projection(st, table, alias, items, embeds, query) {
  const parts = [];
  for (const item of items) {
    if (item.type === "star") parts.push(`${alias}.*`);
    else if (item.type === "column") {
      if (item.cast !== null && !CASTS.has(item.cast)) throw badRequest(`cannot cast to ${item.cast}`);
      const cast = item.cast ? `::${item.cast}` : "";
      parts.push(`${columnRef(alias, table, item.name)}${cast} as ${quoteIdent(item.alias)}`);
    }
  }
  for (const embed of embeds)
    parts.push(`${embedSql(st, table, alias, embed, query)} as ${quoteIdent(embed.item.alias)}`);
  return parts.join(", ");
}

function embedSql(st, parent, parentAlias, embed, query) {
  const { alias, table, level, children, terms } = embeddedLevel(st, parent, parentAlias, embed, query);
  const inner = `select ${projection(st, table, alias, embed.item.select, children, query)} from ${tableName(table)} ${alias} where ${terms.join(" and ")}`;
  if (embed.relation.kind === "one") return `(select to_json(_e) from (${inner} limit 1) _e)`;
  return `(select coalesce(json_agg(_e), '[]'::json) from (${inner}${orderClause(st, table, alias, level.order)}${pagingClause(st, level)}) _e)`;
}

const asJsonArray = (inner) => `select coalesce(json_agg(_r), '[]'::json) as body from (${inner}) _r`;

function whereOf(terms) {
  return terms.length ? ` where ${terms.join(" and ")}` : "";
}

/** The rows of a GET: { text, values } returning one row { body: json array }. */
export function buildSelect(catalog, table, query) {
  const st = new Statement(catalog);
  const alias = st.alias();
  const embeds = embedsOf(st, table, query.select, "");
  const where = whereOf(levelConditions(st, table, alias, query, embeds, query));
  const inner = `select ${projection(st, table, alias, query.select, embeds, query)} from ${tableName(table)} ${alias}${where}${orderClause(st, table, alias, query.order)}${pagingClause(st, query)}`;
  checkEmbeddedParameters(st, query);
  return { text: asJsonArray(inner), values: st.values };
}

/** The number of rows the filters (and !inner embeds) leave, before paging. */
export function buildCount(catalog, table, query) {
  const st = new Statement(catalog);
  const alias = st.alias();
  const embeds = embedsOf(st, table, query.select, "");
  return {
    text: `select count(*)::int as count from ${tableName(table)} ${alias}${whereOf(levelConditions(st, table, alias, query, embeds, query))}`,
    values: st.values,
  };
}

/**
 * A write, returning { body } with the written rows through the select list
 * (embeds included) when representation is wanted.
 */
function wrapWrite(st, table, query, statement, wanted) {
  if (!wanted) return statement;
  const alias = st.alias();
  const embeds = embedsOf(st, table, query.select, "");
  return `with _w as (${statement} returning *) ${asJsonArray(`select ${projection(st, table, alias, query.select, embeds, query)} from _w ${alias}`)}`;
}

/** INSERT, or an upsert when a resolution is preferred. rows: array of objects. */
export function buildInsert(catalog, table, query, prefer, rows) {
  const st = new Statement(catalog);
  const names = query.columns ?? [...new Set(rows.flatMap((row) => Object.keys(row)))];
  const cols = names.map((name) => quoteIdent(column(table, name).name));
  const wanted = prefer.return === "representation";
  if (cols.length === 0)
    return { text: wrapWrite(st, table, query, `insert into ${tableName(table)} default values`, wanted), values: [] };
  const body = st.add(JSON.stringify(rows));
  let statement = `insert into ${tableName(table)} (${cols.join(", ")}) select ${cols.join(", ")} from json_populate_recordset(null::${tableName(table)}, ${body}::text::json)`;
  if (prefer.resolution) {
    const keys = query.onConflict ?? table.primaryKey;
    if (keys.length === 0) throw badRequest(`table ${table.name} has no key to resolve conflicts on`);
    const keyCols = keys.map((name) => quoteIdent(column(table, name).name));
    const updates = cols.filter((c) => !keyCols.includes(c));
    statement +=
      prefer.resolution === "ignore-duplicates" || updates.length === 0
        ? ` on conflict (${keyCols.join(", ")}) do nothing`
        : ` on conflict (${keyCols.join(", ")}) do update set ${updates.map((c) => `${c} = excluded.${c}`).join(", ")}`;
  }
  return { text: wrapWrite(st, table, query, statement, wanted), values: st.values };
}

export function buildUpdate(catalog, table, query, prefer, patch) {
  const st = new Statement(catalog);
  const cols = Object.keys(patch).map((name) => quoteIdent(column(table, name).name));
  if (cols.length === 0) return null;
  const alias = st.alias();
  const body = st.add(JSON.stringify(patch));
  const where = whereOf(query.filters.map((node) => conditionSql(st, table, alias, node)));
  const statement = `update ${tableName(table)} ${alias} set (${cols.join(", ")}) = (select ${cols.join(", ")} from json_populate_record(null::${tableName(table)}, ${body}::text::json))${where}`;
  return { text: wrapWrite(st, table, query, statement, prefer.return === "representation"), values: st.values };
}

export function buildDelete(catalog, table, query, prefer) {
  const st = new Statement(catalog);
  const alias = st.alias();
  const where = whereOf(query.filters.map((node) => conditionSql(st, table, alias, node)));
  return {
    text: wrapWrite(
      st,
      table,
      query,
      `delete from ${tableName(table)} ${alias}${where}`,
      prefer.return === "representation",
    ),
    values: st.values,
  };
}
