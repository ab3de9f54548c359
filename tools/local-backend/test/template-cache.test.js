// The cache of template clusters: a folder that a start killed while it
// made the template left behind is removed by the next start; one that a
// running start is making is not.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdir, rm, writeFile } from "node:fs/promises";
import { homedir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { createBackend } from "../src/app.js";
import { exists } from "../src/exists.js";
import { settings } from "./harness.js";

test("a template folder left by a killed start is removed; one a live start is making stays", async () => {
  const cache = join(process.env.XDG_CACHE_HOME || join(homedir(), ".cache"), "nemba", "local-backend");
  const ended = spawnSync("true").pid;
  const left = join(cache, `making-${ended}-killed`);
  const making = join(cache, `making-${process.pid}-live`);
  try {
    for (const folder of [left, making]) {
      await mkdir(join(folder, "cluster"), { recursive: true });
      await writeFile(join(folder, "cluster", "PG_VERSION"), "15\n");
    }
    const backend = await createBackend(settings);
    await backend.close();
    assert.deepEqual([await exists(left), await exists(making)], [false, true]);
  } finally {
    await Promise.all([left, making].map((folder) => rm(folder, { recursive: true, force: true })));
  }
});
