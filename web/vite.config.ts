import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vitest/config";
import react from "@vitejs/plugin-react";

// The backend client library makes its realtime part with the client; the
// page takes a stand-in that fetches the realtime code when a screen first
// joins a channel, so that it is not part of the first load.
function deferredRealtime(): Plugin {
  const standIn = fileURLToPath(new URL("./shell/deferredRealtime.ts", import.meta.url));
  return {
    name: "nemba-deferred-realtime",
    enforce: "pre",
    resolveId(source, importer) {
      if (source === "@supabase/realtime-js" && importer && /[\\/]@supabase[\\/]supabase-js[\\/]/.test(importer)) return standIn;
      return null;
    },
  };
}

// The build is embedded into the native program; file names are hashed and
// every asset is referenced relative to the page.
export default defineConfig({
  plugins: [react(), deferredRealtime()],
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
  },
});
