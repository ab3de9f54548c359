// Making writes durable before they are acknowledged: a file's bytes with
// fsync, and a new or renamed name with an fsync of its folder.
import { fsync } from "node:fs";
import { mkdir, open } from "node:fs/promises";
import { dirname } from "node:path";
import { promisify } from "node:util";

/** Flushes the open file `fd` to the disk, off the event loop. */
export const syncDescriptor = promisify(fsync);

/** Makes the names in the folder `path` durable. */
export async function syncFolder(path) {
  const handle = await open(path, "r");
  try {
    await handle.sync();
  } finally {
    await handle.close();
  }
}

/**
 * mkdir -p whose new folders survive a power cut: each folder made is
 * named durably in its parent.
 */
export async function makeFolder(path, mode = 0o700) {
  const made = await mkdir(path, { recursive: true, mode });
  if (!made) return;
  // `made` is the first folder created; it and every folder below it are new.
  for (let at = path; ; at = dirname(at)) {
    await syncFolder(dirname(at));
    if (at === made) break;
  }
}
