// One HTTP request with retries on network errors and on the statuses that
// mean "try again", honouring Retry-After.
const RETRY_DELAYS_MS = [500, 1500, 4000];
const TOTAL_ATTEMPTS = RETRY_DELAYS_MS.length + 1;

function isRetryableStatus(status: number): boolean {
  return status === 408 || status === 425 || status === 429 || (status >= 500 && status <= 599);
}

// The three date forms HTTP allows (all in GMT): "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Anything else
// is no date, even where Date.parse would guess one (it reads "-1" as 2001).
const IMF_OR_RFC850 = /^[A-Za-z]{3,9}, \d{1,2}[ -][A-Za-z]{3}[ -]\d{2,4} \d{2}:\d{2}:\d{2} GMT$/;
const ASCTIME = /^[A-Za-z]{3} [A-Za-z]{3} [ \d]?\d \d{2}:\d{2}:\d{2} \d{4}$/;

function parseHttpDate(text: string): number {
  if (IMF_OR_RFC850.test(text)) return Date.parse(text);
  if (ASCTIME.test(text)) return Date.parse(`${text} GMT`);
  return Number.NaN;
}

/**
 * Milliseconds to wait from a Retry-After header (seconds or an HTTP date), or null when it gives none.
 * @internal
 */
export function retryAfterMs(header: string | null, now = Date.now()): number | null {
  if (header === null) return null;
  const text = header.trim();
  if (text === "") return null;
  const seconds = Number(text);
  if (Number.isFinite(seconds) && seconds >= 0) return seconds * 1000;
  const date = parseHttpDate(text);
  if (Number.isNaN(date)) return null;
  return Math.max(0, date - now);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Returns the final response (possibly an error status); throws the last network error if no attempt got one. */
export async function fetchWithRetry(url: string, options: RequestInit, label: string): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    let response: Response | null = null;
    let failure: unknown = null;
    try {
      response = await fetch(url, options);
    } catch (error) {
      failure = error;
    }
    if (response && !isRetryableStatus(response.status)) return response;
    if (attempt === TOTAL_ATTEMPTS) {
      if (response) return response;
      throw failure;
    }
    const fromHeader = response ? retryAfterMs(response.headers.get("Retry-After")) : null;
    const delay = fromHeader ?? RETRY_DELAYS_MS[attempt - 1];
    if (response) {
      try {
        await response.arrayBuffer();
      } catch {
        // The body only has to be drained; a failure here changes nothing.
      }
      console.warn(
        `[upload] ${label} HTTP ${response.status} (attempt ${attempt}/${TOTAL_ATTEMPTS}); retrying in ${delay}ms`,
      );
    } else {
      console.warn(
        `[upload] ${label} network error "${errorText(failure)}" (attempt ${attempt}/${TOTAL_ATTEMPTS}); retrying in ${delay}ms`,
      );
    }
    await sleep(delay);
  }
}
