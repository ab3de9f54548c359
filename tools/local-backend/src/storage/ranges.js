// One byte range of a "Range: bytes=..." header, as an object is served:
// "a-b", "a-" and the suffix "-n". A header that is absent, malformed or asks
// for several ranges is ignored (the whole object is served), as HTTP allows.

/** { start, end } (inclusive), "unsatisfiable", or null to serve the whole object. */
export function byteRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(String(header ?? "").trim());
  if (!match || (match[1] === "" && match[2] === "")) return null;
  if (match[1] === "") {
    const suffix = Number(match[2]);
    if (suffix === 0 || size === 0) return "unsatisfiable";
    return { start: Math.max(0, size - suffix), end: size - 1 };
  }
  const start = Number(match[1]);
  const last = match[2] === "" ? Infinity : Number(match[2]);
  if (last < start) return null;
  if (start >= size) return "unsatisfiable";
  return { start, end: Math.min(last, size - 1) };
}
