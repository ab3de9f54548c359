// In-memory state of the test-control surface: the request log and the
// scripted failures. The log keeps a short digest of each body, with
// secrets blanked, and a bounded number of entries.
import { MAX_JSON_DEPTH, nestedDeeperThan } from "./http.js";

const SECRET_FIELDS = new Set(["password", "new_password", "refresh_token", "access_token", "code"]);
// Larger JSON bodies are not parsed for the log; their digest is their size.
const PARSED_BODY_BYTES = 64 * 1024;
export const DIGEST_CHARS = 4096;

function redact(value) {
  if (Array.isArray(value)) return value.map(redact);
  if (value && typeof value === "object") {
    return Object.fromEntries(
      Object.entries(value).map(([k, v]) => [k, SECRET_FIELDS.has(k) ? (v ? "[redacted]" : v) : redact(v)]),
    );
  }
  return value;
}

/**
 * The logged form of a request body: a small JSON body as its value with
 * secrets blanked (its text cut to DIGEST_CHARS when longer), any other body
 * as its size, no body as undefined.
 */
export function bodyDigest(raw, contentType = "") {
  if (!raw?.length) return undefined;
  const size = `<${raw.length} bytes>`;
  if (!/json/.test(contentType) || raw.length > PARSED_BODY_BYTES) return size;
  const text = raw.toString("utf8");
  if (nestedDeeperThan(text, MAX_JSON_DEPTH)) return size;
  let value;
  try {
    value = redact(JSON.parse(text));
  } catch {
    return size;
  }
  const kept = JSON.stringify(value);
  return kept.length <= DIGEST_CHARS ? value : `${kept.slice(0, DIGEST_CHARS)}…`;
}

export function requestLog(limit = 2000) {
  const entries = [];
  return {
    add(entry) {
      entries.push(entry);
      if (entries.length > limit) entries.splice(0, entries.length - limit);
    },
    entries: () => entries,
    clear: () => {
      entries.length = 0;
    },
  };
}

export function scriptedFailures() {
  let list = [];
  return {
    add(failure) {
      list.push({
        method: failure.method?.toUpperCase() ?? null,
        path: failure.path,
        status: failure.status,
        body: failure.body,
        headers: failure.headers ?? {},
        times: failure.times ?? 1,
      });
    },
    /** The failure to answer with instead of handling the request, if one is scripted. */
    take(method, pathname) {
      const found = list.find((f) => f.times > 0 && (!f.method || f.method === method) && pathname === f.path);
      if (!found) return null;
      found.times -= 1;
      list = list.filter((f) => f.times > 0);
      return found;
    },
    clear: () => {
      list = [];
    },
  };
}

/**
 * Scripts for the named functions: { function, noteId?, times, ... }. A
 * call takes the first script of its function (and note, when the script
 * names one); what the script says is up to the function.
 */
export function functionScripts() {
  let list = [];
  return {
    add(script) {
      list.push({ ...script, times: script.times ?? 1 });
    },
    /** @param {(script: any) => boolean} [accept] */
    take(name, noteId = null, accept = () => true) {
      const found = list.find(
        (s) => s.function === name && s.times > 0 && (!s.noteId || s.noteId === noteId) && accept(s),
      );
      if (!found) return null;
      found.times -= 1;
      list = list.filter((s) => s.times > 0);
      return found;
    },
    entries: () => list,
    clear: () => {
      list = [];
    },
  };
}
