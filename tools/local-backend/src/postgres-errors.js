// The HTTP status of a Postgres error, as PostgREST answers it: the server's
// own troubles are 5xx, a refused right 401/403, conflicts 409, and every
// other error (bad values, types, references, constraints) is the caller's
// input: 400. Unlike PostgREST, a program limit (class 54: an index row, an
// array or a statement too large or nested too deeply) is 400 too: every
// statement here is built from what the request carries.
const SERVER_CLASSES = ["09", "25", "2D", "38", "39", "3B", "40", "55", "57", "58", "F0", "HV", "P0", "XX"];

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

/**
 * The error in the words a caller can act on. The embedded database reports
 * a statement too deep for its stack to parse as "unnamed prepared statement
 * does not exist" (26000); no statement here is a named one, so that is what
 * the error means.
 */
export function plainPostgresError(error) {
  if (error.code !== "26000") return error;
  return {
    code: "54001",
    message: "The request is too complex for the database: it nests too deeply",
    detail: null,
    hint: null,
  };
}

export const ACCOUNT_GONE = "The account no longer exists: sign in again";

/**
 * A write by an account deleted since its token was issued: the row refers
 * to a user that no longer exists. The caller is the one to act (401), not
 * the row ("Bucket not found", a 409).
 */
export const byDeletedAccount = (error) => error?.code === "23503" && /\bin table "users"/.test(error.detail ?? "");
