// The web application's pages, for a local run (--web-app DIR): the web UI's
// own build, served as a plain browser page at the addresses a browser opens
// itself: a copied share link ("/shared/<token>") and the pages it moves on to
// ("/login", "/shared"), with the build's files. In the hosted service the
// maker's web application serves these; a build made for it copies links to
// that address instead.
import { readFile } from "node:fs/promises";
import { extname, join } from "node:path";
import { json } from "../http.js";

const PAGES = ["/login", "/shared", "/shared/:token"];
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
};
// Scripts only from the page's own origin; talk only with the backends on this machine.
const LOOPBACK = "http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*";
const PAGE_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  `img-src 'self' data: blob: ${LOOPBACK}; media-src 'self' blob: ${LOOPBACK}; font-src 'self' data:; ` +
  `connect-src 'self' ${LOOPBACK}; frame-src 'none'; object-src 'none'; base-uri 'self'; form-action 'self'; ` +
  // No other page may frame these (a framed sign-in page could be clicked through unseen).
  "frame-ancestors 'none'";
// A build's file names: no folders, nothing hidden.
const FILE_NAME = /^[A-Za-z0-9_-][A-Za-z0-9._-]*$/;

const headers = (path) => ({
  "Content-Type": TYPES[extname(path)] ?? "application/octet-stream",
  "Cache-Control": "no-cache",
  "X-Content-Type-Options": "nosniff",
});
const notFound = (path) => json(404, { message: "Not found", path });

async function file(path, extra = {}) {
  try {
    return { status: 200, headers: { ...headers(path), ...extra }, body: await readFile(path) };
  } catch (error) {
    if (error.code === "ENOENT" || error.code === "EISDIR") return null;
    throw error;
  }
}

const READS = ["GET", "HEAD"];

export function webAppModule({ settings }) {
  const dir = settings.webAppDir;
  if (!dir) return [];
  const inBuild = (folder) => async (req, ctx) => {
    const name = ctx.params.file;
    const found =
      READS.includes(req.method) && FILE_NAME.test(name) && name !== "index.html"
        ? await file(join(dir, folder, name))
        : null;
    return found ?? notFound(ctx.url.pathname);
  };
  const page = async (req, ctx) =>
    (await file(join(dir, "index.html"), { "Content-Security-Policy": PAGE_POLICY, "X-Frame-Options": "DENY" })) ??
    notFound(ctx.url.pathname);
  return [
    ...PAGES.map((pattern) => ({ methods: READS, pattern, handler: page })),
    { methods: READS, pattern: "/assets/:file", handler: inBuild("assets") },
    // The build's files beside the page (the logo, the icon). Any other one-part path stays unknown, whatever the method.
    { methods: ["GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"], pattern: "/:file", handler: inBuild("") },
  ];
}
