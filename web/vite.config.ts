import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The build is embedded into the native program; file names are hashed and
// every asset is referenced relative to the page.
export default defineConfig({
  plugins: [react()],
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
