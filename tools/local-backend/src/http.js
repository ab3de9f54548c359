// Small HTTP helpers shared by the modules: CORS, JSON answers, bodies.
export const EXPOSED_HEADERS = "Location, Upload-Offset, Upload-Length, Tus-Resumable, Retry-After, Content-Range, Content-Location";

export function corsHeaders(req) {
  return {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS",
    "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] || "authorization, apikey, content-type, prefer, accept, x-client-info",
    "Access-Control-Expose-Headers": EXPOSED_HEADERS,
    "Access-Control-Max-Age": "600",
  };
}

/** An answer the router writes: status, headers, and a JSON value or raw text. */
export function json(status, value, headers = {}) {
  return { status, headers: { "Content-Type": "application/json; charset=utf-8", ...headers }, body: value === undefined ? "" : JSON.stringify(value) };
}

export function empty(status, headers = {}) {
  return { status, headers, body: "" };
}

/** A failure that a handler throws to answer with a status and a JSON body. */
export class HttpError extends Error {
  constructor(status, body, headers = {}) {
    super(body?.message ?? body?.msg ?? body?.error ?? `HTTP ${status}`);
    this.status = status;
    this.body = body;
    this.headers = headers;
  }
}

export async function readBody(req, limit = 16 * 1024 * 1024) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > limit) throw new HttpError(413, { message: "Payload too large" });
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

export function parseJson(buffer) {
  if (buffer.length === 0) return undefined;
  try {
    return JSON.parse(buffer.toString("utf8"));
  } catch {
    throw new HttpError(400, { code: "PGRST102", message: "Empty or invalid json", details: null, hint: null });
  }
}
