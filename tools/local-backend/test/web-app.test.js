// The web application's pages for a local run: the web build served at the
// addresses a browser opens itself, with its files, and nothing else of the
// folder.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { base, settings, useBackend } from "./harness.js";

// The build, and beside it a file no path may reach.
const folder = mkdtempSync(join(tmpdir(), "nemba-web-app-test-"));
const build = join(folder, "build");
mkdirSync(join(build, "assets"), { recursive: true });
writeFileSync(join(folder, "secret"), "secret");
writeFileSync(join(build, "index.html"), "<!doctype html><title>Nemba</title>");
writeFileSync(join(build, "assets", "index-abc123.js"), "export {};");
writeFileSync(join(build, "logo.png"), "png");
mkdirSync(join(build, "icons"));
writeFileSync(join(build, "icons", "linear-icon.svg"), "<svg/>");
settings.webAppDir = build;
useBackend();
after(() => rmSync(folder, { recursive: true, force: true }));

test("pages and the build's files are served; other paths, methods and folders are not", async () => {
  const cases = [
    ["GET", "/shared/Zm9vYmFy-_", 200, "text/html; charset=utf-8"],
    ["GET", "/shared", 200, "text/html; charset=utf-8"],
    ["GET", "/login", 200, "text/html; charset=utf-8"],
    ["HEAD", "/login", 200, "text/html; charset=utf-8"],
    ["GET", "/assets/index-abc123.js", 200, "text/javascript; charset=utf-8"],
    ["GET", "/logo.png", 200, "image/png"],
    ["GET", "/index.html", 404],
    ["GET", "/assets/missing.js", 404],
    ["GET", "/assets/..%2F..%2Fsecret", 404],
    ["GET", "/..%2Fsecret", 404],
    ["GET", "/assets/../../secret", 404],
    ["GET", "/.hidden", 404],
    ["GET", "/nothing-here", 404],
    ["POST", "/logo.png", 404],
    ["POST", "/anything", 404],
    ["GET", "/notes/1", 404],
    // The public icons are the served build's, not the sources'.
    ["GET", "/storage/v1/object/public/icons/linear-icon.png", 200, "image/svg+xml"],
    ["GET", "/storage/v1/object/public/icons/todoist-icon.jpg", 404],
  ];
  for (const [method, path, status, type] of cases) {
    const response = await fetch(`${base}${path}`, { method });
    assert.equal(response.status, status, `${method} ${path}`);
    if (type) assert.equal(response.headers.get("content-type"), type, `${method} ${path}`);
    await response.arrayBuffer();
  }
  const page = await fetch(`${base}/shared/abc`);
  assert.equal(await page.text(), "<!doctype html><title>Nemba</title>");
  assert.match(page.headers.get("content-security-policy"), /script-src 'self';/);
  assert.match(page.headers.get("content-security-policy"), /frame-ancestors 'none'/);
  assert.equal(page.headers.get("x-frame-options"), "DENY");
  assert.equal(page.headers.get("x-content-type-options"), "nosniff");
});
