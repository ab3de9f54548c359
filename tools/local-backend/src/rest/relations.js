// Which relationship an embedded resource follows, from the foreign keys
// between the catalog's tables: a key of the parent pointing at the
// embedded table (many-to-one: one object or null), or a key of the
// embedded table pointing at the parent (one-to-many: an array). A hint
// ("name!hint") picks among several by the key's constraint name or its
// column; an embed may also be named by the parent's key column.
import { HttpError } from "../http.js";

function relationshipError(status, code, message, details) {
  return new HttpError(status, { code, details, hint: null, message });
}

const hintMatches = (key, hint) =>
  hint === null || key.name === hint || (key.columns.length === 1 && key.columns[0] === hint);

/** { table, kind: "one" | "many", pairs: [[parent column, embedded column], ...] } */
export function resolveRelationship(catalog, parent, embed) {
  const candidates = [];
  for (const key of catalog.foreignKeys) {
    const byColumn = key.table === parent.name && key.columns.length === 1 && key.columns[0] === embed.name;
    if (
      (key.table === parent.name && key.refTable === embed.name && hintMatches(key, embed.hint)) ||
      (byColumn && embed.hint === null)
    ) {
      candidates.push({ table: key.refTable, kind: "one", pairs: key.columns.map((c, i) => [c, key.refColumns[i]]) });
    }
    if (key.refTable === parent.name && key.table === embed.name && hintMatches(key, embed.hint)) {
      candidates.push({ table: key.table, kind: "many", pairs: key.refColumns.map((c, i) => [c, key.columns[i]]) });
    }
  }
  if (candidates.length === 0) {
    throw relationshipError(
      400,
      "PGRST200",
      `Could not find a relationship between '${parent.name}' and '${embed.name}' in the schema cache`,
      `Searched for a foreign key relationship between '${parent.name}' and '${embed.name}'${embed.hint ? ` using the hint '${embed.hint}'` : ""} in the schema 'public', but no matches were found.`,
    );
  }
  if (candidates.length > 1) {
    throw relationshipError(
      300,
      "PGRST201",
      `Could not embed because more than one relationship was found for '${parent.name}' and '${embed.name}'`,
      "Try changing the embedded resource to one of its foreign keys' names or columns with '!'",
    );
  }
  const found = candidates[0];
  const table = catalog.tables.get(found.table);
  if (!table)
    throw relationshipError(
      400,
      "PGRST200",
      `Could not find the table 'public.${found.table}' in the schema cache`,
      null,
    );
  return { ...found, table };
}
