// Turns any failure of the upload road into a short message a user can act on.

/** The plain text of a failure value, whatever its shape. */
export function rawErrorText(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  if (value !== null && typeof value === "object") {
    const message = (value as { message?: unknown }).message;
    if (typeof message === "string") return message;
    try {
      const json = JSON.stringify(value);
      if (typeof json === "string") return json;
    } catch {
      // Cyclic or otherwise unserialisable: fall through to the plain form.
    }
  }
  if (value === null || value === undefined) return "";
  return String(value);
}

const containsAny = (text: string, parts: string[]) => parts.some((part) => text.includes(part));

interface Rule {
  matches(lower: string, exact: string): boolean;
  message(exact: string): string;
}

const fixed = (text: string) => () => text;

// The status 401 as a word of its own ("(401)", "status 401"), never the
// digits inside a longer number such as a byte offset.
const STATUS_401 = /(?<![\w.])401(?!\w|\.\d)/;

const DISK_FULL = "The backend's disk is full. Free some space on it, then retry.";

const RULES: Rule[] = [
  {
    matches: (lower) =>
      containsAny(lower, ["not authenticated", "invalid jwt", "jwt expired"]) || STATUS_401.test(lower),
    message: fixed("Sign-in expired. Please sign in again, then retry."),
  },
  {
    matches: (lower, exact) => lower.includes("file too large") || exact.includes("(413)"),
    message: (exact) => (exact.includes("File too large (") ? exact : "File is too large for upload. Contact support."),
  },
  {
    matches: (lower) => containsAny(lower, ["wav is empty", "no audio samples", "empty (no audio"]),
    message: fixed("This recording is empty (no audio was captured). It can't be uploaded — discard it."),
  },
  {
    matches: (lower) =>
      containsAny(lower, [
        "recording file not found",
        "may have been deleted",
        "file may have changed on disk",
        "failed to open wav",
      ]) ||
      (lower.includes("no such file") && lower.includes("wav")),
    message: fixed("Recording file not found on disk. It may have been moved or deleted."),
  },
  {
    matches: (lower) => lower.includes("couldn't read chunk"),
    message: fixed("Couldn't read the recording from disk. Please retry."),
  },
  {
    matches: (lower) => containsAny(lower, ["opus_encode", "opus encode", "opus_encoder"]),
    message: fixed("Audio compression failed. Please retry."),
  },
  {
    matches: (lower, exact) => exact.includes("(429)") || lower.includes("rate limit"),
    message: fixed("Too many uploads — please wait a moment and retry."),
  },
  {
    matches: (lower, exact) => exact.includes("(409)") || containsAny(lower, ["session lost", "conflict"]),
    message: fixed("Upload was interrupted. Please retry."),
  },
  {
    // A full disk is no fault of the connection or a passing one of the service: retrying cannot help until space is freed.
    matches: (lower, exact) =>
      exact.includes("(507)") || containsAny(lower, ["disk is full", "no space left on device"]),
    message: fixed(DISK_FULL),
  },
  {
    matches: (lower) =>
      containsAny(lower, [
        "failed to fetch",
        "networkerror",
        "network error",
        "err_network",
        "err_internet",
        "load failed",
      ]),
    message: fixed("Connection issue. Check your internet and retry."),
  },
  {
    matches: (lower, exact) => /\(5\d\d\)/.test(exact) || lower.includes("server error"),
    message: fixed("Upload service is having trouble. Please retry shortly."),
  },
  {
    matches: (lower) => containsAny(lower, ["timeout", "timed out"]),
    message: fixed("Upload timed out. Please retry."),
  },
];

const FALLBACK_MESSAGE = "Couldn't upload — please retry.";

/** Logs the failure under its tag and returns the user message of the first rule that fits. */
export function classifyUploadError(value: unknown, tag = "upload"): string {
  const exact = rawErrorText(value);
  console.error(`[${tag}] ${exact}`, value);
  const lower = exact.toLowerCase();
  const rule = RULES.find((candidate) => candidate.matches(lower, exact));
  return rule ? rule.message(exact) : FALLBACK_MESSAGE;
}

/** Whether a failure text says the recording holds no audio (such an entry cannot be retried). */
export function isEmptyRecordingError(text: string | null | undefined): boolean {
  if (!text) return false;
  return containsAny(text.toLowerCase(), [
    "wav is empty",
    "no audio samples",
    "no audio was captured",
    "empty (no audio",
  ]);
}
