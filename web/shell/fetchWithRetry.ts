// One HTTP request with retries on network errors and on the statuses that
// mean "try again", honouring Retry-After.
const RETRY_DELAYS_MS = [500, 1500, 4000];
const TOTAL_ATTEMPTS = RETRY_DELAYS_MS.length + 1;

export function isRetryableStatus(status: number): boolean {
  return status === 408 || status === 425 || status === 429 || (status >= 500 && status <= 599);
}

/** Milliseconds to wait from a Retry-After header (seconds or an HTTP date), or null when it gives none. */
export function retryAfterMs(header: string | null, now = Date.now()): number | null {
  if (header === null) return null;
  const text = header.trim();
  if (text === "") return null;
  const seconds = Number(text);
  if (Number.isFinite(seconds) && seconds >= 0) return seconds * 1000;
  const date = Date.parse(text);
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
      console.warn(`[upload] ${label} HTTP ${response.status} (attempt ${attempt}/${TOTAL_ATTEMPTS}); retrying in ${delay}ms`);
    } else {
      console.warn(`[upload] ${label} network error "${errorText(failure)}" (attempt ${attempt}/${TOTAL_ATTEMPTS}); retrying in ${delay}ms`);
    }
    await sleep(delay);
  }
}
