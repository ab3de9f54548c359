import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fetchWithRetry, retryAfterMs } from "./fetchWithRetry";

type Step = { status: number; headers?: Record<string, string> } | { networkError: string };

/** Replays the steps as fetch answers and records the fake time of each attempt. */
function scriptFetch(steps: Step[]) {
  const times: number[] = [];
  let i = 0;
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      times.push(Date.now());
      const step = steps[i++];
      if ("networkError" in step) throw new Error(step.networkError);
      return new Response("body", { status: step.status, headers: step.headers });
    }),
  );
  return times;
}

async function run(steps: Step[]) {
  const times = scriptFetch(steps);
  const start = Date.now();
  const outcome = fetchWithRetry("http://backend.test/upload", { method: "PATCH" }, "chunk 1").then(
    (response) => ({ status: response.status }),
    (error: Error) => ({ thrown: error.message }),
  );
  await vi.advanceTimersByTimeAsync(60_000);
  const result = await outcome;
  const waits = times.map((t, k) => t - (k === 0 ? start : times[k - 1])).slice(1);
  return { result, waits };
}

describe("fetchWithRetry", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-01T12:00:00Z"));
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const httpDate = (offsetMs: number) => new Date(Date.parse("2026-03-01T12:00:00Z") + offsetMs).toUTCString();

  it.each<[string, Step[], object, number[]]>([
    ["200 at once", [{ status: 200 }], { status: 200 }, []],
    ["404 is returned without retry", [{ status: 404 }], { status: 404 }, []],
    [
      "four 429s return the last after the schedule",
      [{ status: 429 }, { status: 429 }, { status: 429 }, { status: 429 }],
      { status: 429 },
      [500, 1500, 4000],
    ],
    [
      "408, 425 and 500-599 retry",
      [{ status: 408 }, { status: 425 }, { status: 599 }, { status: 201 }],
      { status: 201 },
      [500, 1500, 4000],
    ],
    [
      "503 Retry-After seconds",
      [{ status: 503, headers: { "Retry-After": "2" } }, { status: 200 }],
      { status: 200 },
      [2000],
    ],
    [
      "503 Retry-After date ahead",
      [{ status: 503, headers: { "Retry-After": httpDate(10_000) } }, { status: 200 }],
      { status: 200 },
      [10_000],
    ],
    [
      "503 Retry-After date in the past",
      [{ status: 503, headers: { "Retry-After": httpDate(-60_000) } }, { status: 200 }],
      { status: 200 },
      [0],
    ],
    [
      "503 unreadable Retry-After uses the schedule",
      [{ status: 503, headers: { "Retry-After": "soon" } }, { status: 200 }],
      { status: 200 },
      [500],
    ],
    [
      "a negative Retry-After is no delay of its own",
      [{ status: 503 }, { status: 503, headers: { "Retry-After": "-1" } }, { status: 200 }],
      { status: 200 },
      [500, 1500],
    ],
    [
      "Retry-After is not capped",
      [{ status: 429, headers: { "Retry-After": "30" } }, { status: 200 }],
      { status: 200 },
      [30_000],
    ],
    [
      "three network errors then 200",
      [{ networkError: "a" }, { networkError: "b" }, { networkError: "c" }, { status: 200 }],
      { status: 200 },
      [500, 1500, 4000],
    ],
    [
      "four network errors throw the fourth",
      [{ networkError: "a" }, { networkError: "b" }, { networkError: "c" }, { networkError: "d" }],
      { thrown: "d" },
      [500, 1500, 4000],
    ],
    [
      "network error, then a retryable status on the last attempt",
      [{ networkError: "a" }, { status: 500 }, { status: 502 }, { status: 503 }],
      { status: 503 },
      [500, 1500, 4000],
    ],
  ])("%s", async (_name, steps, expected, waits) => {
    const outcome = await run(steps);
    expect(outcome.result).toEqual(expected);
    expect(outcome.waits).toEqual(waits);
  });

  it("logs each retry with the label, status or error, attempt and delay", async () => {
    await run([{ status: 503 }, { networkError: "socket hang up" }, { status: 200 }]);
    expect(vi.mocked(console.warn).mock.calls.map((c) => c[0])).toEqual([
      "[upload] chunk 1 HTTP 503 (attempt 1/4); retrying in 500ms",
      '[upload] chunk 1 network error "socket hang up" (attempt 2/4); retrying in 1500ms',
    ]);
  });
});

describe("retryAfterMs", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  it.each<[string | null, number | null]>([
    [null, null],
    ["", null],
    ["   ", null],
    ["0", 0],
    ["1.5", 1500],
    ["Sun, 01 Mar 2026 12:00:05 GMT", 5000],
    ["Sun, 01 Mar 2026 11:00:00 GMT", 0],
    ["later", null],
    ["-1", null],
    ["1 2", null],
    ["Sunday, 01-Mar-26 12:00:07 GMT", 7000],
    ["Sun Mar  1 12:00:09 2026", 9000],
  ])("%j gives %j", (header, ms) => {
    expect(retryAfterMs(header, now)).toBe(ms);
  });
});
