// Failures of the storage interface, in the hosted storage service's shape:
// { statusCode, error, message } with the status as text.

import { DISK_FULL_MESSAGE, DISK_FULL_STATUS, isDiskFull } from "../disk-full.js";
import { HttpError } from "../http.js";
import { accountGone, isPostgresError, postgresStatus } from "../postgres-errors.js";

export function storageError(status, error, message, headers = {}) {
  return new HttpError(status, { statusCode: String(status), error, message }, headers);
}

/** A Postgres failure of a storage statement as the storage service answers it. */
export function fromPostgres(error) {
  if (!isPostgresError(error)) return error;
  if (isDiskFull(error)) return diskFull(error);
  const gone = accountGone(error);
  if (gone) return storageError(gone.status, "Unauthorized", gone.message);
  if (error.code === "42501") return storageError(403, "Unauthorized", "new row violates row-level security policy");
  if (error.code === "23505") return storageError(409, "Duplicate", "The resource already exists");
  if (error.code === "23503") return storageError(404, "Bucket not found", "Bucket not found");
  const status = postgresStatus(error.code);
  return status < 500 ? storageError(status, "Invalid Input", error.message) : error;
}

/** A write that failed for want of space, as the storage service answers it; any other error unchanged. */
export function diskFull(error) {
  return isDiskFull(error) ? storageError(DISK_FULL_STATUS, "Insufficient Storage", DISK_FULL_MESSAGE) : error;
}
