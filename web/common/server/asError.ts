// Whatever was thrown, as an Error: an Error as it is, anything else as an
// Error with its text.
export function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(String(value));
}
