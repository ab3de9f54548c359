// The two message forms of the channel protocol, chosen per connection by the
// "vsn" query parameter: 1.0.0 sends JSON objects, 2.0.0 JSON arrays
// [join_ref, ref, topic, event, payload]. A message is
// { join_ref, ref, topic, event, payload } in either form.
const refOf = (value) => (value === undefined || value === null ? null : String(value));

function message(joinRef, ref, topic, event, payload) {
  if (typeof topic !== "string" || typeof event !== "string") return null;
  if (payload !== undefined && (payload === null || typeof payload !== "object")) return null;
  return { join_ref: refOf(joinRef), ref: refOf(ref), topic, event, payload: payload ?? {} };
}

export const SERIALIZERS = {
  "1.0.0": {
    encode: (m) =>
      JSON.stringify({
        topic: m.topic,
        event: m.event,
        payload: m.payload,
        ref: m.ref ?? null,
        join_ref: m.join_ref ?? null,
      }),
    decode(value) {
      if (!value || typeof value !== "object" || Array.isArray(value)) return null;
      return message(value.join_ref, value.ref, value.topic, value.event, value.payload);
    },
  },
  "2.0.0": {
    encode: (m) => JSON.stringify([m.join_ref ?? null, m.ref ?? null, m.topic, m.event, m.payload]),
    decode(value) {
      if (!Array.isArray(value) || value.length !== 5) return null;
      return message(...value);
    },
  },
};

// Phoenix servers speak 1.0.0 to a client that names no version.
export const DEFAULT_VSN = "1.0.0";

/** The message in a text frame, or null when it is not one of this form. */
export function decodeFrame(serializer, text) {
  try {
    return serializer.decode(JSON.parse(text));
  } catch {
    return null;
  }
}
