// Small HTTP helpers shared by the modules: CORS, JSON answers, bodies.
const EXPOSED_HEADERS =
  "Location, Upload-Offset, Upload-Length, Tus-Resumable, Retry-After, Content-Range, Content-Location, Accept-Ranges, Content-Length";

// The program's own pages, and pages served from this machine's loopback
// (where the browser tests serve the web build). No other page may call.
const PROGRAM_ORIGIN = "nemba-app://localhost";
const LOOPBACK_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost)(:\d{1,5})?$/;

/** True for requests without an Origin (not sent by a web page) and for the origins above. */
export function originAllowed(req) {
  const origin = req.headers.origin;
  return origin === undefined || origin === PROGRAM_ORIGIN || LOOPBACK_ORIGIN.test(origin);
}

/**
 * The Host names this backend answers to: its own loopback address with its
 * port. A page of another site that a rebound DNS name points here sends
 * that site's name, and is refused.
 */
export function ownHostNames(port) {
  const names = [`127.0.0.1:${port}`, `localhost:${port}`];
  return port === 80 ? [...names, "127.0.0.1", "localhost"] : names;
}

/** True when the request's Host header is one of `names` (any case). */
export function hostAllowed(req, names) {
  const host = req.headers.host;
  return typeof host === "string" && names.includes(host.toLowerCase());
}

export function corsHeaders(req) {
  const origin = req.headers.origin;
  if (origin === undefined || !originAllowed(req)) return { Vary: "Origin" };
  return {
    "Access-Control-Allow-Origin": origin,
    Vary: "Origin",
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS",
    "Access-Control-Allow-Headers":
      req.headers["access-control-request-headers"] ||
      "authorization, apikey, content-type, prefer, accept, x-client-info",
    "Access-Control-Expose-Headers": EXPOSED_HEADERS,
    "Access-Control-Max-Age": "600",
  };
}

/** An answer the router writes: status, headers, and a JSON value or raw text. */
export function json(status, value, headers = {}) {
  return {
    status,
    headers: { "Content-Type": "application/json; charset=utf-8", ...headers },
    body: value === undefined ? "" : JSON.stringify(value),
  };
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

const JSON_BODY_LIMIT = 16 * 1024 * 1024;

const payloadTooLarge = () => new HttpError(413, { message: "Payload too large" }, { Connection: "close" });

/**
 * The whole body, refused past `limit` bytes. A refusal leaves the request
 * paused, not destroyed: destroying it would close the connection before
 * the answer is written (see answer.js).
 */
export function readBody(req, limit = JSON_BODY_LIMIT) {
  if (Number(req.headers["content-length"]) > limit) return Promise.reject(payloadTooLarge());
  if (req.readableEnded) return Promise.resolve(Buffer.alloc(0));
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    const settle = (error) => {
      req.off("data", onData).off("end", onEnd).off("close", onClose);
      if (!error) return resolve(Buffer.concat(chunks));
      req.pause();
      reject(error);
    };
    const onData = (chunk) => {
      size += chunk.length;
      if (size > limit) settle(payloadTooLarge());
      else chunks.push(chunk);
    };
    const onEnd = () => settle(null);
    const onClose = () => settle(new HttpError(400, { message: "The request body ended before it was complete" }));
    req.on("data", onData).once("end", onEnd).once("close", onClose);
  });
}

// Deeper documents are refused before parsing: the answer, the request log
// and Postgres all walk a value recursively.
export const MAX_JSON_DEPTH = 512;

/** True when brackets outside strings nest deeper than `limit`. */
export function nestedDeeperThan(text, limit) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) {
      if (++depth > limit) return true;
    } else if (c === 0x5d || c === 0x7d) depth--;
  }
  return false;
}

const invalidJson = (message) => new HttpError(400, { code: "PGRST102", message, details: null, hint: null });

export function parseJson(buffer) {
  if (buffer.length === 0) return undefined;
  const text = buffer.toString("utf8");
  if (nestedDeeperThan(text, MAX_JSON_DEPTH))
    throw invalidJson(`The JSON body is nested more than ${MAX_JSON_DEPTH} levels deep`);
  try {
    return JSON.parse(text);
  } catch {
    throw invalidJson("Empty or invalid json");
  }
}
