// Failures of the REST interface and its remote procedures, in PostgREST's
// shape: { code, details, hint, message }.
import { HttpError } from "../http.js";
import { accountGone, isPostgresError, postgresHeaders, postgresStatus } from "../postgres-errors.js";

/** A Postgres failure of a statement run for `caller` as PostgREST answers it; any other error unchanged. */
export function postgresError(error, caller) {
  if (!isPostgresError(error)) return error;
  const gone = accountGone(error);
  if (gone) return new HttpError(gone.status, { code: "PGRST301", details: null, hint: null, message: gone.message });
  const details =
    error.detail ??
    (error.code === "23505" && error.constraint ? `Key violates unique constraint "${error.constraint}".` : null);
  return new HttpError(
    postgresStatus(error.code, caller),
    { code: error.code, details, hint: error.hint ?? null, message: error.message },
    postgresHeaders(error),
  );
}
