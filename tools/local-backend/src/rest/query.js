// Parses the PostgREST dialect of a request's query string into a plain
// description: the select list, filters, ordering, paging and upsert key.
import { HttpError } from "../http.js";

const RESERVED = new Set(["select", "order", "limit", "offset", "on_conflict", "columns"]);
const OPERATORS = new Set(["eq", "neq", "gt", "gte", "lt", "lte", "is", "in"]);
const IS_VALUES = new Set(["null", "true", "false", "unknown"]);

export function badRequest(message, code = "PGRST100") {
  return new HttpError(400, { code, details: null, hint: null, message });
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

export function parseFilter(column, expression) {
  const dot = expression.indexOf(".");
  const op = dot < 0 ? expression : expression.slice(0, dot);
  const raw = dot < 0 ? "" : expression.slice(dot + 1);
  if (!OPERATORS.has(op)) throw badRequest(`"failed to parse filter (${expression})" (line 1, column 1)`, "PGRST100");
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
  return { column, op, value: raw };
}

export function parseOrder(text) {
  return splitList(text).filter(Boolean).map((term) => {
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

export function parseQuery(searchParams) {
  const query = { select: ["*"], filters: [], order: [], limit: null, offset: null, onConflict: null, columns: null };
  for (const [key, value] of searchParams) {
    if (key === "select") query.select = splitList(value.replace(/\s+/g, "")).filter(Boolean);
    else if (key === "order") query.order = parseOrder(value);
    else if (key === "limit") query.limit = parseCount("limit", value);
    else if (key === "offset") query.offset = parseCount("offset", value);
    else if (key === "on_conflict") query.onConflict = splitList(value).filter(Boolean);
    else if (key === "columns") query.columns = splitList(value).filter(Boolean);
    else if (!RESERVED.has(key)) query.filters.push(parseFilter(key, value));
  }
  if (query.select.length === 0) query.select = ["*"];
  return query;
}

/** Reads the Prefer header: return, resolution, count and missing. */
export function parsePrefer(header) {
  const prefer = { return: "minimal", resolution: null, count: null, missingDefault: false };
  for (const part of String(header ?? "").split(",")) {
    const [key, value] = part.trim().split("=");
    if (key === "return" && ["minimal", "representation", "headers-only"].includes(value)) prefer.return = value;
    else if (key === "resolution" && ["merge-duplicates", "ignore-duplicates"].includes(value)) prefer.resolution = value;
    else if (key === "count" && ["exact", "planned", "estimated"].includes(value)) prefer.count = "exact";
    else if (key === "missing" && value === "default") prefer.missingDefault = true;
  }
  return prefer;
}
