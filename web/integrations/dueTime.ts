// The Reminders bridge reads a due time's digits as the local wall clock and
// drops any offset. A moment stored with an offset ("…T09:30:00+00:00") is
// therefore turned into local time first, so the reminder is due when the
// task is. Texts without an offset are wall-clock times already and pass
// unchanged, as does anything that is not a readable moment.
const WITH_OFFSET = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)(Z|([+-]\d{2}):?(\d{2})?)$/i;

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export function localDueTime(dueIso: string): string {
  const parts = WITH_OFFSET.exec(dueIso.trim());
  if (!parts) return dueIso;
  const [, day, time, zone, offsetHours, offsetMinutes] = parts;
  const offset = zone.toUpperCase() === "Z" ? "Z" : `${offsetHours}:${offsetMinutes ?? "00"}`;
  const moment = new Date(`${day}T${time}${offset}`);
  if (Number.isNaN(moment.getTime())) return dueIso;
  const date = `${pad(moment.getFullYear(), 4)}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
  return `${date}T${pad(moment.getHours())}:${pad(moment.getMinutes())}:${pad(moment.getSeconds())}`;
}
