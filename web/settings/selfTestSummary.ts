// The system-audio self test's diagnostics line ("server=1(0) monitor=1 …",
// the capturer's counters) told as one sentence for the user; the line
// itself goes to the log.

function fields(line: string): Map<string, string> {
  // "err=" runs to the end of the line and may hold spaces.
  const [counters, error] = line.split(" err=");
  const found = new Map<string, string>();
  for (const [, key, value] of counters.matchAll(/(\w+)=(\S+)/g)) found.set(key, value);
  if (error !== undefined) found.set("err", error);
  return found;
}

/** Whether the step's counter reads reached ("1" or "1(…)"). */
const reached = (value: string | undefined) => value?.startsWith("1") ?? false;

/** A sentence for the diagnostics line; the empty text for a line that is not one. */
export function selfTestSummary(line: string): string {
  const found = fields(line);
  if (!found.has("server")) return "";
  if (!reached(found.get("server"))) return "Nemba could not reach the sound server.";
  if (!reached(found.get("monitor"))) return "The sound server offers no output that Nemba can listen to.";
  if (!["stream", "connect", "running"].every((step) => reached(found.get(step))))
    return "Nemba found the sound output but could not start listening to it.";
  const frames = Number(found.get("frames") ?? 0);
  const rate = Number(found.get("rate") ?? 0);
  if (!(frames > 0)) return "Nemba listened to the sound output, but no audio reached it.";
  return rate > 0
    ? `Nemba listened to the sound output for ${(frames / rate).toFixed(1)} s at ${rate} Hz.`
    : "Nemba listened to the sound output.";
}
