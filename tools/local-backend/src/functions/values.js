// Checks of the values a function's body carries; a bad one is answered 400
// with the function's error shape { error }.
import { HttpError } from "../http.js";

export const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export const refused = (status, error) => new HttpError(status, { error });

export function idOf(value, name) {
  if (typeof value !== "string" || !UUID.test(value)) throw refused(400, `${name} must be an id`);
  return value.toLowerCase();
}

export function textOf(value, name) {
  if (typeof value !== "string" || value.trim() === "") throw refused(400, `${name} is required`);
  return value;
}
