// Parses the PostgREST dialect of a request's query string into a plain
// description: the select tree (columns and embedded resources), filters
// (with or/and trees), ordering, paging and the upsert key, each embedded
// resource with filters, ordering and paging of its own.
import { HttpError } from "../http.js";

const TOP_ONLY = new Set(["select", "on_conflict", "columns"]);
const OPERATORS = new Set(["eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is", "in", "cs", "cd", "ov"]);
const IS_VALUES = new Set(["null", "true", "false", "unknown"]);
const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
// Or/and trees and embedded resources nest at most this deep: parsing them,
// building their SQL and planning it all recurse, and the database's own
// stack runs out a few hundred levels down.
const MAX_NESTING = 64;

export function badRequest(message, code = "PGRST100", details = null) {
  return new HttpError(400, { code, details, hint: null, message });
}

/** Splits "a,b,\"c,d\"" into items, honouring double quotes and backslash escapes. */
export function splitList(text) {
  const items = [];
  let current = "";
  let quoted = false;
  let wasQuoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === "\\" && i + 1 < text.length) current += text[++i];
      else if (ch === '"') quoted = false;
      else current += ch;
    } else if (ch === '"') {
      quoted = true;
      wasQuoted = true;
    } else if (ch === ",") {
      items.push(wasQuoted ? current : current.trim());
      current = "";
      wasQuoted = false;
    } else current += ch;
  }
  if (quoted) throw badRequest(`unterminated quote in "${text}"`);
  items.push(wasQuoted ? current : current.trim());
  return items;
}

/** Splits on commas outside double quotes, parentheses and braces, keeping each part as written. */
export function splitTopLevel(text) {
  const parts = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === "\\") i++;
      else if (ch === '"') quoted = false;
    } else if (ch === '"') quoted = true;
    else if (ch === "(" || ch === "{") depth++;
    else if (ch === ")" || ch === "}") depth--;
    else if (ch === "," && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
    if (depth < 0) throw badRequest(`unbalanced parentheses in "${text}"`);
  }
  if (quoted || depth !== 0) throw badRequest(`unbalanced quotes or parentheses in "${text}"`);
  parts.push(text.slice(start));
  return parts;
}

const unquoted = (value) =>
  value.startsWith('"') && value.endsWith('"') && value.length >= 2 ? splitList(value)[0] : value;

/**
 * "op.value" for one column: { column, op, value } or, for in, { column, op,
 * values }. Inside or/and trees a value may be double-quoted.
 */
export function parseFilter(column, expression, { inTree = false } = {}) {
  const dot = expression.indexOf(".");
  const op = dot < 0 ? expression : expression.slice(0, dot);
  const raw = dot < 0 ? "" : expression.slice(dot + 1);
  if (!OPERATORS.has(op)) throw badRequest(`failed to parse filter (${expression})`);
  if (op === "is") {
    const value = raw.toLowerCase();
    if (!IS_VALUES.has(value)) throw badRequest(`failed to parse filter (${expression})`);
    return { column, op, value };
  }
  if (op === "in") {
    if (!raw.startsWith("(") || !raw.endsWith(")")) throw badRequest(`failed to parse filter (${expression})`);
    const inner = raw.slice(1, -1);
    return { column, op, values: inner === "" ? [] : splitList(inner) };
  }
  return { column, op, value: inTree ? unquoted(raw) : raw };
}

/** A condition "[not.]op.value" on a column, as a filter tree node. */
function condition(column, expression, options) {
  const negated = expression.startsWith("not.");
  const filter = parseFilter(column, negated ? expression.slice(4) : expression, options);
  return { kind: "condition", negated, ...filter };
}

/** "(a.eq.1,b.not.is.null,and(c.gt.2,d.lt.3))": the items of an or/and tree. */
function parseTree(kind, negated, text, depth = 1) {
  if (depth > MAX_NESTING) throw badRequest(`failed to parse logic tree (nested more than ${MAX_NESTING} levels deep)`);
  if (!text.startsWith("(") || !text.endsWith(")")) throw badRequest(`failed to parse logic tree (${text})`);
  const items = splitTopLevel(text.slice(1, -1)).map((item) => {
    const part = item.trim();
    const nested = /^(not\.)?(and|or)(\(.*\))$/s.exec(part);
    if (nested) return parseTree(nested[2], Boolean(nested[1]), nested[3], depth + 1);
    const dot = part.indexOf(".");
    if (dot <= 0) throw badRequest(`failed to parse logic tree (${text})`);
    return condition(part.slice(0, dot), part.slice(dot + 1), { inTree: true });
  });
  if (items.length === 0) throw badRequest(`failed to parse logic tree (${text})`);
  return { kind, negated, items };
}

function parseOrder(text) {
  return splitList(text)
    .filter(Boolean)
    .map((term) => {
      const [column, ...modifiers] = term.split(".");
      const order = { column, direction: "asc", nulls: null };
      for (const m of modifiers) {
        if (m === "asc" || m === "desc") order.direction = m;
        else if (m === "nullsfirst") order.nulls = "first";
        else if (m === "nullslast") order.nulls = "last";
        else throw badRequest(`failed to parse order (${text})`);
      }
      return order;
    });
}

function parseCount(name, text) {
  if (!/^\d+$/.test(text)) throw badRequest(`failed to parse ${name} (${text})`);
  return Number.parseInt(text, 10);
}

/**
 * One select item: "*", "[alias:]column[::type]", or an embedded resource
 * "[alias:]name[!hint][!inner|!left](items)".
 */
function parseSelectItem(text, depth) {
  if (text === "*") return { type: "star" };
  const open = text.indexOf("(");
  if (open >= 0) {
    if (!text.endsWith(")")) throw badRequest(`failed to parse select parameter (${text})`);
    const head = text.slice(0, open);
    const colon = head.indexOf(":");
    const alias = colon >= 0 ? head.slice(0, colon) : null;
    const [name, ...marks] = (colon >= 0 ? head.slice(colon + 1) : head).split("!");
    let inner = false;
    let hint = null;
    for (const mark of marks) {
      if (mark === "inner") inner = true;
      else if (mark === "left") inner = false;
      else if (hint === null && NAME.test(mark)) hint = mark;
      else throw badRequest(`failed to parse select parameter (${text})`);
    }
    if (!NAME.test(name) || (alias !== null && !NAME.test(alias)))
      throw badRequest(`failed to parse select parameter (${text})`);
    if (depth >= MAX_NESTING)
      throw badRequest(
        `failed to parse select parameter (embedded resources nested more than ${MAX_NESTING} levels deep)`,
      );
    return {
      type: "embed",
      name,
      alias: alias ?? name,
      hint,
      inner,
      select: parseSelect(text.slice(open + 1, -1), depth + 1),
    };
  }
  const match = /^(?:([A-Za-z_][A-Za-z0-9_]*):)?([A-Za-z_][A-Za-z0-9_]*)(?:::([a-z][a-z0-9_ ]*))?$/.exec(text);
  if (!match) throw badRequest(`failed to parse select parameter (${text})`);
  return { type: "column", alias: match[1] ?? match[2], name: match[2], cast: match[3] ?? null };
}

function parseSelect(text, depth = 0) {
  const items = splitTopLevel(text)
    .map((item) => item.trim())
    .filter(Boolean)
    .map((item) => parseSelectItem(item, depth));
  return items.length ? items : [{ type: "star" }];
}

/** The paging, ordering and filters of one level: the top, or an embedded resource by its path. */
const emptyLevel = () => ({ filters: [], order: [], limit: null, offset: null });

export function parseQuery(searchParams) {
  const query = { select: [{ type: "star" }], ...emptyLevel(), onConflict: null, columns: null, embedded: new Map() };
  const level = (path) => {
    if (path === "") return query;
    if (!query.embedded.has(path)) query.embedded.set(path, emptyLevel());
    return query.embedded.get(path);
  };
  for (const [key, value] of searchParams) {
    if (TOP_ONLY.has(key)) {
      if (key === "select") query.select = parseSelect(value.replace(/\s+/g, ""));
      else if (key === "on_conflict") query.onConflict = splitList(value).filter(Boolean);
      else query.columns = splitList(value).filter(Boolean);
      continue;
    }
    // "[path.]name" or, for a negated tree, "[path.]not.or" / "[path.]not.and".
    const dot = key.lastIndexOf(".");
    let path = dot < 0 ? "" : key.slice(0, dot);
    const last = dot < 0 ? key : key.slice(dot + 1);
    const tree = last === "or" || last === "and";
    const negated = tree && (path === "not" || path.endsWith(".not"));
    if (negated) path = path.slice(0, -"not".length).replace(/\.$/, "");
    const target = level(path);
    if (tree) target.filters.push(parseTree(last, negated, value));
    else if (last === "order") target.order = parseOrder(value);
    else if (last === "limit") target.limit = parseCount("limit", value);
    else if (last === "offset") target.offset = parseCount("offset", value);
    else target.filters.push(condition(last, value));
  }
  return query;
}

/** Reads the Prefer header: return, resolution, count and missing. */
export function parsePrefer(header) {
  const prefer = { return: "minimal", resolution: null, count: null, missingDefault: false };
  for (const part of String(header ?? "").split(",")) {
    const [key, value] = part.trim().split("=");
    if (key === "return" && ["minimal", "representation", "headers-only"].includes(value)) prefer.return = value;
    else if (key === "resolution" && ["merge-duplicates", "ignore-duplicates"].includes(value))
      prefer.resolution = value;
    else if (key === "count" && ["exact", "planned", "estimated"].includes(value)) prefer.count = "exact";
    else if (key === "missing" && value === "default") prefer.missingDefault = true;
  }
  return prefer;
}
