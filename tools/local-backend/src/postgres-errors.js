// The HTTP status of a Postgres error, as PostgREST answers it: the server's
// own troubles are 5xx, a refused right 401/403, conflicts 409, and every
// other error (bad values, types, references, constraints) is the caller's
// input: 400.
const SERVER_CLASSES = ["09", "25", "2D", "38", "39", "3B", "40", "54", "55", "57", "58", "F0", "HV", "P0", "XX"];

export function postgresStatus(code, caller) {
  if (code === "42501") return caller?.userId ? 403 : 401;
  if (code === "23503" || code === "23505") return 409;
  if (code === "25006") return 405;
  if (code === "P0001") return 400;
  if (code === "42P17") return 500;
  const cls = code.slice(0, 2);
  if (cls === "08" || cls === "53") return code === "53400" ? 500 : 503;
  if (cls === "0L" || cls === "0P" || cls === "28") return 403;
  if (SERVER_CLASSES.includes(cls)) return 500;
  return 400;
}

/** True for an error Postgres raised (it carries a severity and a five-character SQLSTATE). */
export const isPostgresError = (error) => typeof error?.severity === "string" && /^[0-9A-Z]{5}$/.test(error.code ?? "");
