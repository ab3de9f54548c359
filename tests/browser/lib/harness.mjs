// One suite's world: a local backend on a free port, the web build pointed
// at it, served on loopback (and by the backend, as the web application's
// pages); browsers are opened per test.
import { rm } from "node:fs/promises";
import { startBackend } from "./backend.mjs";
import { openBrowser } from "./browser.mjs";
import { serveStatic } from "./static-server.mjs";
import { buildWeb, webBuildDir } from "./web-build.mjs";

/** `build` is handed to `buildWeb` (lib/web-build.mjs). */
export async function startSuite(build = {}) {
  // The backend serves the same build as the web application's pages, where copied links open.
  const dir = await webBuildDir();
  const backend = await startBackend({ webApp: dir });
  let site;
  try {
    await buildWeb(backend.url, dir, undefined, build);
    site = await serveStatic(dir);
  } catch (error) {
    await backend.stop();
    throw error;
  }
  const browsers = [];
  return {
    backend,
    appUrl: site.url,
    async open(options) {
      const browser = await openBrowser(options);
      browsers.push(browser);
      return browser;
    },
    async closeBrowsers() {
      await Promise.all(browsers.splice(0).map((b) => b.close()));
    },
    async stop() {
      await this.closeBrowsers();
      await site.close();
      await backend.stop();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
