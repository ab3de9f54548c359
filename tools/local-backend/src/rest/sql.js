// Builds parameterised SQL for one REST request against one whitelisted
// table. Only catalog names (quoted) and fixed keywords are pasted into the
// text; every value travels as a parameter.
import { quoteIdent } from "../catalog.js";
import { badRequest } from "./query.js";

const COMPARISONS = { eq: "=", neq: "<>", gt: ">", gte: ">=", lt: "<", lte: "<=" };
const IS_SQL = { null: "is null", true: "is true", false: "is false", unknown: "is unknown" };

class Params {
  constructor() {
    this.values = [];
  }
  add(value) {
    this.values.push(value);
    return `$${this.values.length}`;
  }
}

export function column(table, name) {
  const found = table.columns.get(name);
  if (!found) throw badRequest(`column ${table.name}.${name} does not exist`, "42703");
  return found;
}

function tableName(table) {
  return `public.${quoteIdent(table.name)}`;
}

function selectList(table, select) {
  if (select.includes("*")) return "*";
  return select.map((name) => quoteIdent(column(table, name).name)).join(", ");
}

function whereClause(table, filters, params) {
  if (filters.length === 0) return "";
  const terms = filters.map((f) => {
    const col = column(table, f.column);
    const ident = quoteIdent(col.name);
    const cast = (value) => `${params.add(value)}::text::${col.type}`;
    if (f.op === "is") return `${ident} ${IS_SQL[f.value]}`;
    if (f.op === "in") return f.values.length ? `${ident} in (${f.values.map(cast).join(", ")})` : "false";
    return `${ident} ${COMPARISONS[f.op]} ${cast(f.value)}`;
  });
  return ` where ${terms.join(" and ")}`;
}

function orderClause(table, order) {
  if (order.length === 0) return "";
  const terms = order.map((o) => {
    const ident = quoteIdent(column(table, o.column).name);
    const nulls = o.nulls ? ` nulls ${o.nulls}` : "";
    return `${ident} ${o.direction}${nulls}`;
  });
  return ` order by ${terms.join(", ")}`;
}

function pagingClause(query, params) {
  let text = "";
  if (query.limit !== null) text += ` limit ${params.add(String(query.limit))}::text::bigint`;
  if (query.offset !== null) text += ` offset ${params.add(String(query.offset))}::text::bigint`;
  return text;
}

const asJsonArray = (inner) => `select coalesce(json_agg(_r), '[]'::json) as body from (${inner}) _r`;

export function buildSelect(table, query) {
  const params = new Params();
  const inner = `select ${selectList(table, query.select)} from ${tableName(table)}${whereClause(table, query.filters, params)}${orderClause(table, query.order)}${pagingClause(query, params)}`;
  return { text: asJsonArray(inner), values: params.values };
}

export function buildCount(table, query) {
  const params = new Params();
  return { text: `select count(*)::int as count from ${tableName(table)}${whereClause(table, query.filters, params)}`, values: params.values };
}

function returning(table, query, wanted) {
  return wanted ? ` returning ${selectList(table, query.select)}` : "";
}

function wrapWrite(statement, wanted) {
  return wanted ? `with _w as (${statement}) select coalesce(json_agg(_w), '[]'::json) as body from _w` : statement;
}

/** INSERT, or an upsert when a resolution is preferred. rows: array of objects. */
export function buildInsert(table, query, prefer, rows) {
  const params = new Params();
  const names = query.columns ?? [...new Set(rows.flatMap((row) => Object.keys(row)))];
  const cols = names.map((name) => quoteIdent(column(table, name).name));
  const wanted = prefer.return === "representation";
  if (cols.length === 0) {
    return { text: wrapWrite(`insert into ${tableName(table)} default values${returning(table, query, wanted)}`, wanted), values: [] };
  }
  const body = params.add(JSON.stringify(rows));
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
  return { text: wrapWrite(statement + returning(table, query, wanted), wanted), values: params.values };
}

export function buildUpdate(table, query, prefer, patch) {
  const params = new Params();
  const cols = Object.keys(patch).map((name) => quoteIdent(column(table, name).name));
  const wanted = prefer.return === "representation";
  if (cols.length === 0) return null;
  const body = params.add(JSON.stringify(patch));
  const statement = `update ${tableName(table)} set (${cols.join(", ")}) = (select ${cols.join(", ")} from json_populate_record(null::${tableName(table)}, ${body}::text::json))${whereClause(table, query.filters, params)}${returning(table, query, wanted)}`;
  return { text: wrapWrite(statement, wanted), values: params.values };
}

export function buildDelete(table, query, prefer) {
  const params = new Params();
  const wanted = prefer.return === "representation";
  const statement = `delete from ${tableName(table)}${whereClause(table, query.filters, params)}${returning(table, query, wanted)}`;
  return { text: wrapWrite(statement, wanted), values: params.values };
}
