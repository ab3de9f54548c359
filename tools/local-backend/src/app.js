// Puts the local backend together: the data folder opened, the catalog,
// the modules and their router behind the request pipeline, and the
// realtime feeds on the same server's WebSocket upgrades.
import { createServer } from "node:http";
import { loadCatalog } from "./catalog.js";
import { codeStore } from "./codes.js";
import { openDataFolder } from "./data-folder.js";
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
import { ownHostNames } from "./http.js";
import { authModule } from "./modules/auth.js";
import { functionsModule } from "./modules/functions.js";
import { restModule } from "./modules/rest.js";
import { resumableUploadsModule } from "./modules/resumable-uploads.js";
import { rpcModule } from "./modules/rpc.js";
import { storageModule } from "./modules/storage.js";
import { testControlModule } from "./modules/test-control.js";
import { webAppModule } from "./modules/web-app.js";
import { realtimeServer } from "./realtime/server.js";
import { requestPipeline } from "./request-pipeline.js";
import { createRouter } from "./router.js";
import { sessionStore } from "./sessions.js";
import { functionScripts, requestLog, scriptedFailures } from "./test-state.js";

/**
 * The backend of the data folder `given.dataDir` (a temporary one without
 * it, see openDataFolder), ready to listen or to serve a held port.
 */
export async function createBackend(given) {
  const folder = await openDataFolder(given);
  const { db, files, settings, sweepFiles } = folder;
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

  const realtime = await realtimeServer(context);
  const server = createServer(
    requestPipeline({ match, ownHosts: context.ownHosts, failures: context.failures, requestLog: context.requestLog }),
  );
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
    watchFolder: (onLost) => folder.watch(onLost),
    listen(port, host = "127.0.0.1") {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
          const actual = /** @type {import("node:net").AddressInfo} */ (server.address()).port;
          hostNames = ownHostNames(actual);
          folder.served(`http://${host}:${actual}`);
          resolve(actual);
        });
      });
    },
    /** Serves the connections of a port already held (src/port-hold.js) instead of listening itself. */
    serveHeld(held) {
      hold = held;
      hostNames = ownHostNames(held.port);
      folder.served(`http://${held.host}:${held.port}`);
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
      await folder.close();
    },
  };
}
