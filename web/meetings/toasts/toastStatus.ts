// The toast window's two readings of its address: how long it stays, and
// what its status line says about the meeting's start.
const DEFAULT_DISPLAY_MS = 10_000;
const MIN_DISPLAY_MS = 3_000;
const MAX_DISPLAY_MS = 600_000;

export function displayTimeFrom(value: string | null): number {
  const n = Number(value);
  if (value === null || value.trim() === "" || !Number.isFinite(n) || n === 0) return DEFAULT_DISPLAY_MS;
  return Math.min(MAX_DISPLAY_MS, Math.max(MIN_DISPLAY_MS, n));
}

export function statusLine(start: string, now: number): string {
  const at = start ? Date.parse(start) : NaN;
  if (Number.isNaN(at)) return "Starting soon";
  const s = Math.round((at - now) / 1000);
  if (s > 60) return `Starts in ${Math.round(s / 60)} min`;
  if (s > 10) return "Starts in about a minute";
  if (s > -30) return "Starting now";
  return "In progress";
}

/** The join address when it is a web address, else null. */
export function joinAddress(value: string): string | null {
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
