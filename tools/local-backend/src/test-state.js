// In-memory state of the test-control surface: the request log and the
// scripted failures. Secrets in logged bodies are blanked.
const SECRET_FIELDS = new Set(["password", "new_password", "refresh_token", "access_token", "code"]);

function redact(value) {
  if (Array.isArray(value)) return value.map(redact);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, SECRET_FIELDS.has(k) ? (v ? "[redacted]" : v) : redact(v)]));
  }
  return value;
}

export function requestLog(limit = 2000) {
  let entries = [];
  return {
    add(entry) {
      entries.push({ ...entry, body: redact(entry.body) });
      if (entries.length > limit) entries = entries.slice(-limit);
    },
    entries: () => entries,
    clear: () => {
      entries = [];
    },
  };
}

export function scriptedFailures() {
  let list = [];
  return {
    add(failure) {
      list.push({ method: failure.method?.toUpperCase() ?? null, path: failure.path, status: failure.status, body: failure.body, headers: failure.headers ?? {}, times: failure.times ?? 1 });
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
