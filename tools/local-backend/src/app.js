// Puts the local backend together: database, files, catalog, modules,
// router, the HTTP server with CORS and, with the test switch, the
// request log and scripted failures, and the realtime feeds on the same
// server's WebSocket upgrades.
import { mkdtemp, rm } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pipeline } from "node:stream/promises";
import { endAnswer } from "./answer.js";
import { loadCatalog } from "./catalog.js";
import { codeStore } from "./codes.js";
import { lockDataFolder } from "./data-lock.js";
import { openDatabase } from "./database/index.js";
import { DISK_FULL_MESSAGE, DISK_FULL_STATUS, isDiskFull } from "./disk-full.js";
import { makeFolder } from "./durable.js";
import { exists } from "./exists.js";
import { accountFunctions } from "./functions/account.js";
import { authOtpFunctions } from "./functions/auth-otp.js";
import { calendarFunctions } from "./functions/calendar.js";
import { chatFunctions } from "./functions/chat.js";
import { noteFunctions } from "./functions/notes.js";
import { processingJobs } from "./functions/processing.js";
import { sharingFunctions } from "./functions/sharing.js";
import { speakerFunctions } from "./functions/speakers.js";
import { summaryFunctions } from "./functions/summaries.js";
import { taskAppFunctions } from "./functions/task-apps.js";
import { corsHeaders, HttpError, hostAllowed, json, originAllowed, ownHostNames, readBody } from "./http.js";
import { authModule } from "./modules/auth.js";
import { functionsModule } from "./modules/functions.js";
import { restModule } from "./modules/rest.js";
import { resumableUploadsModule } from "./modules/resumable-uploads.js";
import { rpcModule } from "./modules/rpc.js";
import { storageModule } from "./modules/storage.js";
import { testControlModule } from "./modules/test-control.js";
import { webAppModule } from "./modules/web-app.js";
import { CONNECTION_LOST, isPostgresError, postgresStatus } from "./postgres-errors.js";
import { realtimeServer } from "./realtime/server.js";
import { createRouter } from "./router.js";
import { sessionStore } from "./sessions.js";
import { signingSecret } from "./signing-secret.js";
import { openFileStore } from "./storage/files.js";
import { namedFiles } from "./storage/objects.js";
import { bodyDigest, functionScripts, requestLog, scriptedFailures } from "./test-state.js";

/** A failure to start, told in one line (`line`) that names the data folder. */
function startError(line, fields = {}) {
  return Object.assign(new Error(line), { line, ...fields });
}

/** When an earlier version's folder was imported into this one (milliseconds; -Infinity: never). */
async function importedAt(db) {
  const { rows: present } = await db.query("select to_regclass('backend.imports') is not null as present");
  if (!present[0].present) return Number.NEGATIVE_INFINITY;
  const { rows } = await db.query("select extract(epoch from max(imported_at)) * 1000 as at from backend.imports");
  return rows[0].at === null ? Number.NEGATIVE_INFINITY : Number(rows[0].at);
}

/**
 * settings.dataDir keeps the database and the stored objects across runs;
 * without it they live in a temporary folder removed by close().
 */
export async function createBackend(given) {
  const scratch = given.dataDir ? null : await mkdtemp(join(tmpdir(), "nemba-local-backend-"));
  const dataDir = given.dataDir ?? scratch;
  await makeFolder(dataDir);
  const lock = await lockDataFolder(dataDir);
  if (lock.refused) throw startError(`the data folder ${dataDir} is not used: ${lock.refused}`);
  if (!lock.release) {
    const where = lock.heldBy
      ? ` at ${lock.heldBy}`
      : lock.unreachable
        ? ` that serves ${lock.unreachable}, which does not answer here`
        : " (still starting)";
    throw startError(`the data folder ${dataDir} is in use by another local backend${where}`, { inUseBy: lock.heldBy });
  }
  // The start that imports an earlier version's folder (or finishes its import) sweeps no stored file.
  const importing = await exists(join(dataDir, "pgdata"));
  let db = null;
  let settings;
  let files;
  try {
    settings = {
      ...given,
      jwtSecret: await signingSecret({ configured: given.jwtSecret, dataDir: given.dataDir }),
    };
    db = await openDatabase({ dataDir, durable: !scratch, migrations: given.migrations });
    files = await openFileStore(join(dataDir, "storage"));
  } catch (error) {
    await db?.close();
    await lock.release();
    throw startError(`cannot open the data folder ${dataDir}: ${error.message}; it is left as it is`);
  }
  const sweepFiles = async () => files.sweep(await namedFiles(db));
  const kept = await files.sweepAtStart(await namedFiles(db), {
    keptBefore: importing ? Number.POSITIVE_INFINITY : await importedAt(db),
  });
  if (kept.length) {
    console.log(
      `[local-backend] kept ${kept.length} stored files in ${join(dataDir, "storage")} that no row names: more than a crash leaves, or written before the import of an earlier version's folder`,
    );
  }
  const catalog = await loadCatalog(db);
  const defaults = { ...settings };
  const testing = settings.testControl;
  let hostNames = [];
  const context = {
    ownHosts: () => hostNames,
    db,
    catalog,
    settings,
    defaults,
    files,
    sweepFiles,
    sessions: sessionStore({ db, settings }),
    // Without the test surface, codes that would be mailed go to the console.
    codes: codeStore({ settings, announce: testing ? null : (line) => console.log(line) }),
    requestLog: testing ? requestLog() : null,
    failures: testing ? scriptedFailures() : null,
    scripts: testing ? functionScripts() : null,
    // Set below: the jobs take the context they belong to.
    jobs: null,
  };
  context.jobs = processingJobs(context);
  await context.jobs.resume();
  const match = createRouter([
    ...authModule(context),
    ...rpcModule(context),
    ...restModule(context),
    ...resumableUploadsModule(context),
    ...storageModule(context),
    ...functionsModule(context, [
      authOtpFunctions,
      accountFunctions,
      noteFunctions,
      summaryFunctions,
      speakerFunctions,
      calendarFunctions,
      taskAppFunctions,
      chatFunctions,
      sharingFunctions,
    ]),
    ...(testing ? testControlModule(context) : []),
    ...webAppModule(context),
  ]);

  async function answer(req, url, bodyCache) {
    if (!hostAllowed(req, hostNames)) return json(403, { message: "Host not allowed" });
    if (!originAllowed(req)) return json(403, { message: "Origin not allowed" });
    if (req.method === "OPTIONS") return { status: 204, headers: {}, body: "" };
    const scripted = url.pathname.startsWith("/__test/") ? null : context.failures?.take(req.method, url.pathname);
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
      if (error instanceof HttpError) result = json(error.status, error.body, error.headers);
      else if (isDiskFull(error)) result = json(DISK_FULL_STATUS, { message: DISK_FULL_MESSAGE });
      else if (error?.code === CONNECTION_LOST)
        result = json(503, { code: error.code, message: error.message }, { "Retry-After": "1" });
      else if (isPostgresError(error) && postgresStatus(error.code) < 500)
        result = json(postgresStatus(error.code), { code: error.code, message: error.message });
      else {
        console.error("[local-backend] request failed:", error?.message ?? error);
        result = json(500, { message: "Internal error" });
      }
    }
    if (context.requestLog && !url.pathname.startsWith("/__test/") && req.method !== "OPTIONS") {
      const body = bodyDigest(raw, req.headers["content-type"]);
      context.requestLog.add({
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

  const realtime = await realtimeServer(context);
  const server = createServer((req, res) => {
    onRequest(req, res).catch((error) => {
      // A client that went away mid-answer is no failure of ours.
      if (error?.code === "ERR_STREAM_PREMATURE_CLOSE") return;
      console.error("[local-backend] answer failed:", error?.message ?? error);
      if (!res.headersSent) res.writeHead(500, corsHeaders(req));
      res.end();
    });
  });
  // A client that ends its side once it has sent (a half-close) still gets
  // its answer, however long the write takes to reach the disk.
  // (Node's own switch for this, which its types leave out.)
  /** @type {any} */ (server).httpAllowHalfOpen = true;
  server.on("upgrade", (req, socket, head) => realtime.upgrade(req, socket, head));
  /** @type {{ close(): Promise<unknown> } | null} */
  let hold = null;

  return {
    context,
    /** Calls onLost(line) once the data folder is moved or removed under the running backend. */
    watchFolder: (onLost) => lock.watch(onLost),
    listen(port, host = "127.0.0.1") {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
          const actual = /** @type {import("node:net").AddressInfo} */ (server.address()).port;
          hostNames = ownHostNames(actual);
          lock.served(`http://${host}:${actual}`);
          resolve(actual);
        });
      });
    },
    /** Serves the connections of a port already held (src/port-hold.js) instead of listening itself. */
    serveHeld(held) {
      hold = held;
      hostNames = ownHostNames(held.port);
      lock.served(`http://${held.host}:${held.port}`);
      held.handTo(server);
      return held.port;
    },
    async close() {
      await context.jobs.stop();
      await realtime.close();
      await hold?.close();
      const closed = new Promise((resolve) => (server.listening ? server.close(resolve) : resolve(undefined)));
      server.closeAllConnections();
      await closed;
      await db.close();
      await lock.release();
      if (scratch) await rm(scratch, { recursive: true, force: true });
    },
  };
}
