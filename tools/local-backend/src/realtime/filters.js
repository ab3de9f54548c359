// The `filter` of a postgres_changes binding: conditions "column=op.value"
// joined by commas (all must hold), each optionally negated with "not.".
// Operators: eq, neq, lt, lte, gt, gte, in.(a,b,"c,d") and is.null/true/false.
// Values compare by the column's type, as Postgres would compare them.
import { parseFilter, splitList, splitTopLevel } from "../rest/query.js";

const MATCHABLE = new Set(["eq", "neq", "lt", "lte", "gt", "gte", "in", "is"]);
const NUMERIC = new Set(["int2", "int4", "int8", "float4", "float8", "numeric", "oid"]);
const TIMES = new Set(["timestamptz", "timestamp", "date"]);

export class FilterError extends Error {}

/** The conditions of a filter, split where splitTopLevel splits a query's lists. */
function splitConditions(text) {
  try {
    return splitTopLevel(text);
  } catch (error) {
    throw new FilterError(error.message);
  }
}

const unquote = (value) => (value.startsWith('"') ? splitList(value)[0] : value);

/** Parses a filter against a table's columns; throws FilterError with the reason. */
export function parseChangeFilter(text, table) {
  return splitConditions(text).map((condition) => {
    const eq = condition.indexOf("=");
    if (eq <= 0) throw new FilterError(`invalid filter condition "${condition}"`);
    const name = condition.slice(0, eq).trim();
    let expression = condition.slice(eq + 1);
    const negated = expression.startsWith("not.");
    if (negated) expression = expression.slice(4);
    const column = table.columns.find((c) => c.name === name);
    if (!column) throw new FilterError(`column ${table.name}.${name} does not exist`);
    let parsed;
    let values;
    try {
      parsed = parseFilter(name, expression);
      values = parsed.op === "in" ? parsed.values : parsed.op === "is" ? [] : [unquote(parsed.value)];
    } catch (error) {
      throw new FilterError(error.message);
    }
    if (!MATCHABLE.has(parsed.op)) throw new FilterError(`operator ${parsed.op} is not supported in filters`);
    const invalid = values.find((v) => Number.isNaN(comparable(column.type, v)));
    if (invalid !== undefined) throw new FilterError(`invalid input for ${name} (${column.type}): "${invalid}"`);
    return {
      column: name,
      type: column.type,
      op: parsed.op,
      value: parsed.op === "is" ? parsed.value : null,
      values,
      negated,
    };
  });
}

function comparable(type, value) {
  if (NUMERIC.has(type)) return Number(value);
  if (TIMES.has(type)) return Date.parse(value);
  if (type === "uuid") return String(value).toLowerCase();
  if (type === "bool") return String(value) === "true" || value === "t";
  if (value !== null && typeof value === "object") return JSON.stringify(value);
  return String(value);
}

function compare(op, left, right) {
  switch (op) {
    case "eq":
    case "in":
      return left === right;
    case "neq":
      return left !== right;
    case "lt":
      return left < right;
    case "lte":
      return left <= right;
    case "gt":
      return left > right;
    default:
      return left >= right;
  }
}

function holds(condition, record) {
  const value = record?.[condition.column] ?? null;
  if (condition.op === "is") {
    if (condition.value === "null") return value === null;
    if (condition.value === "unknown") return value === null;
    return value === (condition.value === "true");
  }
  // As in SQL, a comparison with null is neither true nor false: it never matches.
  if (value === null) return null;
  const left = comparable(condition.type, value);
  return condition.values.some((text) => compare(condition.op, left, comparable(condition.type, text)));
}

/** Whether a row image meets every condition (a comparison with null fails even when negated). */
export function matchesFilter(conditions, record) {
  return conditions.every((condition) => {
    const result = holds(condition, record);
    if (result === null) return false;
    return condition.negated ? !result : result;
  });
}
