// A backend function's failure as an error carrying the function's own
// message: a non-2xx response's body {"error": …} or {"message": …} when it
// has one, else the invocation's error unchanged.
import { asError } from "./asError";

export async function functionFailure(error: unknown): Promise<Error> {
  const answer: unknown = await (error as { context?: Response } | null)?.context?.json?.().catch(() => null);
  const fields = answer && typeof answer === "object" ? (answer as { error?: unknown; message?: unknown }) : null;
  const text = fields ? (fields.error ?? fields.message) : null;
  if (typeof text === "string" && text) return new Error(text, { cause: error });
  return asError(error);
}
