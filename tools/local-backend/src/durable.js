// Making writes durable before they are acknowledged: a file's bytes with
// fsync, and a new or renamed name with an fsync of its folder.
import { fsync } from "node:fs";
import { open } from "node:fs/promises";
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
