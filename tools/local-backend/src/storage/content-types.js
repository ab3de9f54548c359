// How stored objects are served. Their bytes and their type come from
// whoever uploaded them, and they are served on the origin that also serves
// the web application's pages, so nothing in them may run there: no type
// sniffing, a sandbox with no script and no origin, and only types that are
// shown, never run, open inline.

export const UNTRUSTED_CONTENT = {
  "X-Content-Type-Options": "nosniff",
  "Content-Security-Policy": "sandbox",
};

// SVG is an image that can carry script, so it is not among them.
const RASTER_IMAGE = /^image\/(png|jpeg|gif|webp|avif|bmp|heic|heif)$/;

// One media type as HTTP writes it: type/subtype and parameters, nothing
// else ("audio/ogg, text/html" is two, and no type at all).
const TOKEN = "[!#$%&'*+.^_`|~0-9A-Za-z-]+";
const QUOTED = String.raw`"(?:[^"\\\x00-\x1f\x7f]|\\[\x20-\x7e])*"`;
const MEDIA_TYPE = new RegExp(String.raw`^${TOKEN}/${TOKEN}(?:[ \t]*;[ \t]*${TOKEN}=(?:${TOKEN}|${QUOTED}))*$`);
const UNKNOWN = "application/octet-stream";

/** The Content-Type an object is stored and served with: the one valid media type given, else octet-stream. */
export function storedContentType(value) {
  const text = String(value ?? "").trim();
  return MEDIA_TYPE.test(text) ? text : UNKNOWN;
}

/** The media type alone ("Text/HTML; charset=utf-8" is "text/html"). */
const mediaType = (contentType) => storedContentType(contentType).split(";")[0].trim().toLowerCase();

/** True for the types an object may be shown inline with: audio, raster images, plain text. */
export function showsInline(contentType) {
  const type = mediaType(contentType);
  return type.startsWith("audio/") || RASTER_IMAGE.test(type) || type === "text/plain";
}
