// What every request goes through, whichever route answers it: the Host
// and Origin checks, with the test switch its scripted failures and its
// log, the route, a failure turned into its status, and CORS on the answer.
import { pipeline } from "node:stream/promises";
import { endAnswer } from "./answer.js";
import { DISK_FULL_MESSAGE, DISK_FULL_STATUS, isDiskFull } from "./disk-full.js";
import { corsHeaders, HttpError, hostAllowed, json, originAllowed, readBody } from "./http.js";
import { CONNECTION_LOST, isPostgresError, postgresHeaders, postgresStatus } from "./postgres-errors.js";
import { bodyDigest } from "./test-state.js";

/** The answer to a request whose route failed with `error`. */
function failureAnswer(error) {
  if (error instanceof HttpError) return json(error.status, error.body, error.headers);
  if (isDiskFull(error)) return json(DISK_FULL_STATUS, { message: DISK_FULL_MESSAGE });
  if (isPostgresError(error) && (postgresStatus(error.code) < 500 || error.code === CONNECTION_LOST))
    return json(postgresStatus(error.code), { code: error.code, message: error.message }, postgresHeaders(error));
  console.error("[local-backend] request failed:", error?.message ?? error);
  return json(500, { message: "Internal error" });
}

/**
 * The server's request listener. `match(method, path)` finds the route;
 * `ownHosts()` the Host names answered; `failures` and `requestLog` (null
 * without the test switch) the scripted failures and the request log.
 */
export function requestPipeline({ match, ownHosts, failures, requestLog }) {
  async function answer(req, url, bodyCache) {
    if (!hostAllowed(req, ownHosts())) return json(403, { message: "Host not allowed" });
    if (!originAllowed(req)) return json(403, { message: "Origin not allowed" });
    if (req.method === "OPTIONS") return { status: 204, headers: {}, body: "" };
    const scripted = url.pathname.startsWith("/__test/") ? null : failures?.take(req.method, url.pathname);
    if (scripted) {
      return json(scripted.status, scripted.body ?? {}, scripted.headers);
    }
    const found = match(req.method, url.pathname);
    if (!found.route) {
      return found.pathMatched
        ? json(405, { message: "Method not allowed" })
        : json(404, { message: "Not found", path: url.pathname });
    }
    const ctx = { url, params: found.params, body: bodyCache };
    return found.route.handler(req, ctx);
  }

  async function onRequest(req, res) {
    const url = new URL(req.url, "http://127.0.0.1");
    let raw = null;
    const bodyCache = async () => (raw ??= await readBody(req));
    let result;
    try {
      result = await answer(req, url, bodyCache);
    } catch (error) {
      result = failureAnswer(error);
    }
    if (requestLog && !url.pathname.startsWith("/__test/") && req.method !== "OPTIONS") {
      const body = bodyDigest(raw, req.headers["content-type"]);
      requestLog.add({
        method: req.method,
        path: url.pathname,
        query: url.search,
        status: result.status,
        body,
        time: Date.now(),
      });
    }
    const headers = { ...corsHeaders(req), ...result.headers };
    if (result.stream && req.method !== "HEAD") {
      res.writeHead(result.status, headers);
      await pipeline(result.stream, res);
    } else {
      result.stream?.destroy();
      await endAnswer(req, res, result.status, headers, req.method === "HEAD" ? undefined : result.body);
    }
  }

  return (req, res) => {
    onRequest(req, res).catch((error) => {
      // A client that went away mid-answer is no failure of ours.
      if (error?.code === "ERR_STREAM_PREMATURE_CLOSE") return;
      console.error("[local-backend] answer failed:", error?.message ?? error);
      if (!res.headersSent) res.writeHead(500, corsHeaders(req));
      res.end();
    });
  };
}
