// The username rules: what the field keeps of what is typed, and what a
// failed save tells the user.
const USERNAME_LIMIT = 24;
export const USERNAME_HINT = "Your unique handle — lowercase letters, numbers, and . _ -";
export const USERNAME_EMPTY = "Use lowercase letters, numbers, and . _ -";
/** @internal */
export const USERNAME_TAKEN = "That username is already taken. Try another.";
/** @internal */
export const USERNAME_FAILED = "Failed to save username.";

/** Lower case, only a–z, 0–9, ".", "_" and "-", at most 24 characters. */
export function reduceUsername(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9._-]/g, "")
    .slice(0, USERNAME_LIMIT);
}

/** What a failed save reports: the backend's error, or any part of it. */
interface SaveFailure {
  code?: string | null;
  message?: string;
}

/** The message a failed username save shows. */
export function usernameSaveMessage(error: SaveFailure): string {
  const message = error.message ?? "";
  if (error.code === "23505" || /duplicate|unique/i.test(message)) return USERNAME_TAKEN;
  return message || USERNAME_FAILED;
}
