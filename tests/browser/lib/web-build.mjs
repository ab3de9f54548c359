// Builds the web UI for one suite into a folder of its own, pointed at that
// suite's backend (web/dist, which the program embeds, is left alone).
// Suites build side by side into their own folders, so Vite's one-build-
// per-project lock is bypassed.
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { runToEnd } from "./processes.mjs";

const webDir = fileURLToPath(new URL("../../../web/", import.meta.url));

/** A folder of its own for one suite's build. */
export const webBuildDir = () => mkdtemp(join(tmpdir(), "nemba-web-"));

/** OAuth clients a build names for the calendar and task-app providers (placeholders of the right kind). */
const CLIENT_IDS = {
  VITE_NEMBA_GOOGLE_CLIENT_ID: "000000000000-test.apps.googleusercontent.com",
  VITE_NEMBA_MICROSOFT_CLIENT_ID: "00000000-0000-0000-0000-00000000test",
  VITE_NEMBA_TODOIST_CLIENT_ID: "todoist-test-client",
  VITE_NEMBA_TICKTICK_CLIENT_ID: "ticktick-test-client",
  VITE_NEMBA_LINEAR_CLIENT_ID: "linear-test-client",
};

/**
 * Builds the web UI of `fromDir` (this checkout's unless given) into `outDir` (a new folder when not given) and answers the folder.
 * `clientIds: false` builds it as a build that names no OAuth client.
 */
export async function buildWeb(backendUrl, outDir, fromDir = webDir, { clientIds = true } = {}) {
  outDir ??= await webBuildDir();
  await runToEnd(
    "node",
    [
      join(fromDir, "node_modules/vite/bin/vite.js"),
      "build",
      "--outDir",
      outDir,
      "--emptyOutDir",
      "--bypass-lock",
      "--logLevel",
      "warn",
    ],
    {
      cwd: fromDir,
      env: { VITE_NEMBA_BACKEND_URL: backendUrl, VITE_NEMBA_E2E: "1", ...(clientIds ? CLIENT_IDS : {}) },
    },
  );
  return outDir;
}
