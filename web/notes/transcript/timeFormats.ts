// Two time formats that differ on purpose: the transcript's stamps keep every
// field at two digits (00:05, 01:02:03); the player shows the hours as they
// are (02:03, 1:02:03).
const two = (n: number) => String(n).padStart(2, "0");

function parts(seconds: number) {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return { h: Math.floor(whole / 3600), m: Math.floor((whole % 3600) / 60), s: whole % 60 };
}

/** A transcript time stamp: 00:05, 01:02:03. */
export function formatTimestamp(seconds: number): string {
  const { h, m, s } = parts(seconds);
  return h > 0 ? `${two(h)}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

/** The player's position and length: 02:03, 1:02:03. */
export function formatPlayerTime(seconds: number): string {
  const { h, m, s } = parts(seconds);
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}
