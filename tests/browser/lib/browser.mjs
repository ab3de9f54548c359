// Debian's Chromium driven by playwright-core, in a fresh profile each time.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { DEFAULT_ANSWERS, fakeBridgeScript } from "./fake-bridge.mjs";

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/**
 * Opens a browser with the fake shell bridge in every page.
 * options: { label: window label, answers: scripted command answers, shell: false for a plain browser }
 */
export async function openBrowser({
  label = "main",
  answers = {},
  shell = true,
  viewport = { width: 900, height: 800 },
} = {}) {
  const profile = await mkdtemp(join(tmpdir(), "nemba-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: FLAGS,
    viewport,
  });
  if (shell) await context.addInitScript(fakeBridgeScript, { label, answers: { ...DEFAULT_ANSWERS, ...answers } });
  const page = context.pages()[0] ?? (await context.newPage());
  const console = [];
  page.on("console", (message) => console.push(message.text()));
  page.on("pageerror", (error) => console.push(`pageerror: ${error.message}`));
  return {
    context,
    page,
    console,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
