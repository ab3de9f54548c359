// Puts the local backend together: database, catalog, modules, router, the
// HTTP server with CORS, the request log and scripted failures, and the
// realtime feeds on the same server's WebSocket upgrades.
import { createServer } from "node:http";
import { loadCatalog } from "./catalog.js";
import { codeStore } from "./codes.js";
import { openDatabase } from "./db.js";
import { accountFunctions } from "./functions/account.js";
import { authOtpFunctions } from "./functions/auth-otp.js";
import { noteFunctions } from "./functions/notes.js";
import { HttpError, corsHeaders, json, readBody } from "./http.js";
import { authModule } from "./modules/auth.js";
import { functionsModule } from "./modules/functions.js";
import { restModule } from "./modules/rest.js";
import { storageModule } from "./modules/storage.js";
import { testControlModule } from "./modules/test-control.js";
import { realtimeServer } from "./realtime/server.js";
import { createRouter } from "./router.js";
import { sessionStore } from "./sessions.js";
import { requestLog, scriptedFailures } from "./test-state.js";

export async function createBackend(settings) {
  const db = await openDatabase({ dataDir: settings.dataDir });
  const catalog = await loadCatalog(db);
  const defaults = { ...settings };
  const context = {
    db,
    catalog,
    settings,
    defaults,
    sessions: sessionStore({ db, settings }),
    codes: codeStore({ settings }),
    requestLog: requestLog(),
    failures: scriptedFailures(),
  };
  const match = createRouter([
    ...authModule(context),
    ...restModule(context),
    ...storageModule(context),
    ...functionsModule(context, [authOtpFunctions, accountFunctions, noteFunctions]),
    ...testControlModule(context),
  ]);

  async function answer(req, url, bodyCache) {
    if (req.method === "OPTIONS") return { status: 204, headers: {}, body: "" };
    const scripted = url.pathname.startsWith("/__test/") ? null : context.failures.take(req.method, url.pathname);
    if (scripted) {
      return json(scripted.status, scripted.body ?? {}, scripted.headers);
    }
    const found = match(req.method, url.pathname);
    if (!found.route) {
      return found.pathMatched ? json(405, { message: "Method not allowed" }) : json(404, { message: "Not found", path: url.pathname });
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
      if (error instanceof HttpError) result = json(error.status, error.body, error.headers);
      else {
        console.error("[local-backend] request failed:", error?.message ?? error);
        result = json(500, { message: "Internal error" });
      }
    }
    if (!url.pathname.startsWith("/__test/") && req.method !== "OPTIONS") {
      let body;
      try {
        body = raw && raw.length && /json/.test(req.headers["content-type"] ?? "") ? JSON.parse(raw.toString("utf8")) : undefined;
      } catch {
        body = undefined;
      }
      context.requestLog.add({ method: req.method, path: url.pathname, query: url.search, status: result.status, body, time: Date.now() });
    }
    res.writeHead(result.status, { ...corsHeaders(req), ...result.headers });
    res.end(req.method === "HEAD" ? undefined : result.body);
  }

  const realtime = await realtimeServer(context);
  const server = createServer((req, res) => {
    onRequest(req, res).catch((error) => {
      console.error("[local-backend] answer failed:", error?.message ?? error);
      if (!res.headersSent) res.writeHead(500, corsHeaders(req));
      res.end();
    });
  });
  server.on("upgrade", (req, socket, head) => realtime.upgrade(req, socket, head));

  return {
    context,
    listen(port, host = "127.0.0.1") {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => resolve(server.address().port));
      });
    },
    async close() {
      await realtime.close();
      await new Promise((resolve) => server.close(resolve));
      await db.close();
    },
  };
}
