import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vitest/config";

// The backend client library makes its realtime part with the client; the
// page takes a stand-in that fetches the realtime code when a screen first
// joins a channel, so that it is not part of the first load.
function deferredRealtime(): Plugin {
  const standIn = fileURLToPath(new URL("./shell/deferredRealtime.ts", import.meta.url));
  return {
    name: "nemba-deferred-realtime",
    enforce: "pre",
    resolveId(source, importer) {
      if (source === "@supabase/realtime-js" && importer && /[\\/]@supabase[\\/]supabase-js[\\/]/.test(importer))
        return standIn;
      return null;
    },
  };
}

// The build is embedded into the native program; file names are hashed and
// every asset is referenced relative to the page.
// A dynamic import's dependencies are fetched together with it, in one round:
// the build's helper would preload them with modulepreload links, but for
// content of a custom scheme WebKitGTK fetches a module again when it is
// imported, so those links only doubled every fetch, and each module's own
// imports were then found one level at a time. Importing the dependencies at
// once fetches each module once and all of them together. Style sheets are
// linked, and waited for, as the build's helper does.
function importDependenciesAtOnce(): Plugin {
  const id = "\0vite/preload-helper.js";
  let base = "/";
  return {
    name: "nemba-import-dependencies-at-once",
    enforce: "pre",
    configResolved(config) {
      base = config.base;
    },
    resolveId: (source) => (source === id ? id : null),
    load(loaded) {
      if (loaded !== id) return null;
      return `const base = ${JSON.stringify(base)};
const fetched = {};
function styleSheet(href) {
  if ([...document.querySelectorAll("link[rel=stylesheet]")].some((link) => link.href === href)) return undefined;
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.crossOrigin = "";
  link.href = href;
  document.head.appendChild(link);
  return new Promise((done, failed) => {
    link.addEventListener("load", done);
    link.addEventListener("error", () => failed(new Error("Unable to preload CSS for " + href)));
  });
}
export const __vitePreload = function preload(baseModule, deps) {
  const sheets = [];
  for (const dep of deps ?? []) {
    const href = new URL(base + dep, location.href).href;
    if (href in fetched) continue;
    // A failed fetch shows where the module is imported; here it is only begun.
    fetched[href] = href.endsWith(".css") ? styleSheet(href) : import(/* @vite-ignore */ href).catch(() => undefined);
    if (fetched[href] && href.endsWith(".css")) sheets.push(fetched[href]);
  }
  return Promise.all(sheets).then(() => baseModule(), (error) => {
    const event = new Event("vite:preloadError", { cancelable: true });
    event.payload = error;
    window.dispatchEvent(event);
    if (!event.defaultPrevented) throw error;
    return baseModule();
  });
};
`;
    },
  };
}

export default defineConfig({
  plugins: [react(), deferredRealtime(), importDependenciesAtOnce()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  test: {
    environment: "jsdom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules", "dist", "e2e"],
    // The suite shares the machine with the other tests of its phase: half
    // the cores (at least one) run test files.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    // A busy machine slows every test down; these limits only end a test or
    // hook that hangs, they never judge a slow one.
    testTimeout: 60_000,
    hookTimeout: 120_000,
    teardownTimeout: 60_000,
  },
});
