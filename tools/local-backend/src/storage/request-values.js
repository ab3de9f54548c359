// The values a storage request carries, checked as the hosted storage service
// checks them: bucket and object names, plain text from headers and forms,
// and whole numbers of bytes in headers.
import { storageError } from "./errors.js";

const DECIMAL = /^\d+$/;
const BUCKET = /^[A-Za-z0-9._-]{1,63}$/;
// Control characters (NUL among them) have no place in a key, nor in Postgres text.
const CONTROL = /\p{Cc}/u;

const invalidName = () => storageError(400, "Invalid key", "The object name is not valid");

export const holdsControl = (text) => CONTROL.test(text);

export function checkedName(name) {
  if (typeof name !== "string" || name.length > 1024 || holdsControl(name)) throw invalidName();
  if (name.split("/").some((part) => part === "" || part === "." || part === "..")) throw invalidName();
  return name;
}

export function checkedBucket(bucket) {
  if (typeof bucket !== "string" || !BUCKET.test(bucket))
    throw storageError(400, "Invalid Input", "The bucket name is not valid");
  return bucket;
}

/** An object name from a request's path, still encoded. */
export function decodePath(text) {
  try {
    return checkedName(decodeURIComponent(text));
  } catch (error) {
    throw error instanceof URIError ? invalidName() : error;
  }
}

/** A header or form value kept as text, unless it holds control characters. */
export const plainText = (value) => (typeof value === "string" && value && !holdsControl(value) ? value : null);

export function decimalHeader(req, name) {
  const text = req.headers[name.toLowerCase()];
  return typeof text === "string" && DECIMAL.test(text.trim()) ? Number(text.trim()) : null;
}
