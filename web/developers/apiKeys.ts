// An API key's row ("api_keys": the backend keeps only a digest of each key,
// with its first characters and last four) and the texts about it.

import { formatShortDateWithYear } from "../common/text/formats";

export interface ApiKey {
  id: string;
  name: string;
  key_prefix: string;
  last_four: string;
  created_at: string;
  last_used_at: string | null;
  revoked_at: string | null;
}

export const KEY_NAME_MAX = 80;

/** Why a key name (after trimming) cannot be used, or null. */
export function keyNameProblem(name: string): string | null {
  if (!name) return "Name is required";
  if (name.length > KEY_NAME_MAX) return `Name must be ${KEY_NAME_MAX} characters or less`;
  return null;
}

/** "Last used" of a key row: a short local date, "Never", or "Unknown". */
export function lastUsedText(value: string | null): string {
  if (value === null) return "Never";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "Unknown";
  return formatShortDateWithYear(date);
}
