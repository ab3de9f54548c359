// The words the sign-in screen shows for a failure.
import { failureText } from "../common/server/result";
import { isUnreachable, SERVER_UNREACHABLE } from "../common/server/unreachable";

export function failureMessage(error: unknown, fallback: string): string {
  if (isUnreachable(error)) return SERVER_UNREACHABLE;
  return failureText(error, fallback);
}
