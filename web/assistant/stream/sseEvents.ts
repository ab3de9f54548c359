// Splits a server-sent event stream into events and reads one event's name and
// JSON data. The buffer keeps what has arrived but does not yet end in an
// empty line.

/** One event as the chat stream uses it: its name and its parsed data. */
export interface StreamEvent {
  name: string;
  data: unknown;
}

const EVENT_END = /\r?\n\r?\n/;

/** Removes every whole event from `buffer`; returns them and the rest. */
export function takeEvents(buffer: string): { events: string[]; rest: string } {
  const events: string[] = [];
  let rest = buffer;
  for (let match = EVENT_END.exec(rest); match; match = EVENT_END.exec(rest)) {
    events.push(rest.slice(0, match.index));
    rest = rest.slice(match.index + match[0].length);
  }
  return { events, rest };
}

/** The event's name and data, or null when it has no data lines or the data is not JSON. */
export function parseEvent(text: string): StreamEvent | null {
  const lines = text.split(/\r?\n/);
  const nameLine = lines.find((line) => line.startsWith("event:"));
  const name = nameLine ? nameLine.slice("event:".length).trim() : "";
  const dataLines = lines
    .filter((line) => line.startsWith("data:"))
    .map((line) => {
      const value = line.slice("data:".length);
      return value.startsWith(" ") ? value.slice(1) : value;
    });
  if (dataLines.length === 0) return null;
  try {
    return { name, data: JSON.parse(dataLines.join("\n")) as unknown };
  } catch {
    return null;
  }
}
