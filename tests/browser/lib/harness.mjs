// One suite's world: a local backend on a free port, the web build pointed
// at it, served on loopback; browsers are opened per test.
import { rm } from "node:fs/promises";
import { startBackend } from "./backend.mjs";
import { openBrowser } from "./browser.mjs";
import { serveStatic } from "./static-server.mjs";
import { buildWeb } from "./web-build.mjs";

export async function startSuite() {
  const backend = await startBackend();
  let dir;
  let site;
  try {
    dir = await buildWeb(backend.url);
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
