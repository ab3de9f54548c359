// The HTTP status of a Postgres error, as PostgREST answers it: the server's
// own troubles are 5xx, a refused right 401/403, conflicts 409, and every
// other error (bad values, types, references, constraints) is the caller's
// input: 400. Unlike PostgREST, a program limit (class 54: an index row, an
// array or a statement too large or nested too deeply) is 400 too: every
// statement here is built from what the request carries. A full disk
// (53100) is 507, as for the stored objects.
import { DISK_FULL_STATUS } from "./disk-full.js";

const SERVER_CLASSES = ["09", "25", "2D", "38", "39", "3B", "40", "55", "57", "58", "F0", "HV", "P0", "XX"];

export function postgresStatus(code, caller) {
  if (code === "53100") return DISK_FULL_STATUS;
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

export const ACCOUNT_GONE = "The account no longer exists: sign in again";

/**
 * The refusal of a write by an account deleted since its token was issued
 * (the row refers to a user that no longer exists), which each interface
 * words in its own shape; null for any other error. The caller is the one
 * to act, by signing in again (401), not the row ("Bucket not found", a 409).
 */
export function accountGone(error) {
  const gone = error?.code === "23503" && /\bin table "users"/.test(error.detail ?? "");
  return gone ? { status: 401, message: ACCOUNT_GONE } : null;
}

export const DATABASE_UNAVAILABLE = "The database is restarting: try again in a moment";
// The SQLSTATE a request gets when its connection to the database was lost (connection_failure).
export const CONNECTION_LOST = "08006";

/** The headers of a Postgres error's answer, in whatever shape: a lost connection is worth a try again at once. */
export const postgresHeaders = (error) => (error.code === CONNECTION_LOST ? { "Retry-After": "1" } : {});

// The server shutting down, crashed or not yet accepting connections (class 57 and 08's own codes).
const GOING_AWAY = new Set(["57P01", "57P02", "57P03"]);
const SOCKET_ERRORS = new Set(["ECONNREFUSED", "ECONNRESET", "ENOENT", "EPIPE"]);

/** True when the error is the database's connection or server going away, not the statement. */
export function lostDatabase(error) {
  if (isPostgresError(error)) return GOING_AWAY.has(error.code) || error.code.startsWith("08");
  if (SOCKET_ERRORS.has(error?.code)) return true;
  // node-postgres's own words for a connection that ended under it.
  return /^Connection terminated|is not queryable|^Client was closed/.test(error?.message ?? "");
}
