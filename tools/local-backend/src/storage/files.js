// Object contents as files in the data folder, written by streaming:
//   incoming/<file id>   a direct upload while it arrives
//   uploads/<upload id>  a resumable upload's bytes so far
//   objects/<file id>    a stored object's bytes, named in its row
// A file reaches objects/ by a rename once complete, so a row never names a
// partial file. Nothing is acknowledged before it is on the disk: an object's
// bytes and each chunk of an upload are fsynced, and so is a folder whose
// names changed, before the answer. A full disk is answered as such. Files
// that no row names (left by a crash, a reset or a deleted account) are
// removed by sweep(); files still on their way to a row are marked busy and
// kept. At start, sweepAtStart() removes only what a crash can leave: direct
// uploads that never reached objects/, and the few newest files whose rows
// never committed. More than that means the database lost rows the files
// still hold, and those files are kept.
//
// The calls on the way of every chunk (open, write, truncate, rename, close)
// are synchronous: each takes microseconds on a local disk, less than the
// hand-off to the I/O threads and back would. An fsync takes milliseconds,
// so it runs on the I/O threads.
import { randomUUID } from "node:crypto";
import { closeSync, ftruncateSync, openSync, renameSync, writeSync, writevSync } from "node:fs";
import { readdir, rm, stat } from "node:fs/promises";
import { join } from "node:path";
import { makeFolder, syncDescriptor, syncFolder } from "../durable.js";
import { diskFull, storageError } from "./errors.js";

const tooLarge = () =>
  storageError(413, "Payload too large", "The object exceeded the maximum allowed size", { Connection: "close" });
const cutShort = () => storageError(400, "Invalid Input", "The request body ended before it was complete");

const BATCH_BYTES = 512 * 1024;
// A crash leaves at most the files of the uploads in flight, each promoted
// moments before its row would have committed: no more than this many, and
// none changed long before the newest file a row names.
const CRASH_LEFTOVERS = 4;
const CRASH_WINDOW_MS = 60_000;

/**
 * Writes `source` into the file `fd` from `position` on, its chunks gathered
 * into writes of about BATCH_BYTES as they arrive; returns the bytes written,
 * refusing past `limit`.
 */
function copyInto(source, fd, position, limit) {
  return new Promise((resolve, reject) => {
    let received = 0;
    let settled = false;
    const settle = (error) => {
      if (settled) return;
      settled = true;
      source.off("data", onData);
      if (error) {
        // The rest of the body is not wanted.
        source.pause();
        reject(error);
      } else resolve(received);
    };
    let batch = [];
    let batched = 0;
    const flush = () => {
      if (batch.length === 0) return;
      const at = position + received - batched;
      const written = writevSync(fd, batch, at);
      if (written < batched) {
        // A short write (a full disk on its way): the rest once more, or the error it meets.
        const rest = Buffer.concat(batch).subarray(written);
        for (let done = 0; done < rest.length; )
          done += writeSync(fd, rest, done, rest.length - done, at + written + done);
      }
      batch = [];
      batched = 0;
    };
    const onData = (chunk) => {
      if (received + chunk.length > limit) return settle(tooLarge());
      batch.push(chunk);
      batched += chunk.length;
      received += chunk.length;
      if (batched < BATCH_BYTES) return;
      try {
        flush();
      } catch (error) {
        settle(error);
      }
    };
    source.on("data", onData);
    source.once("end", () => {
      try {
        flush();
        settle();
      } catch (error) {
        settle(error);
      }
    });
    source.once("error", () => settle(cutShort()));
    source.once("close", () => settle(cutShort()));
  });
}

export async function openFileStore(root) {
  const dirs = { incoming: join(root, "incoming"), uploads: join(root, "uploads"), objects: join(root, "objects") };
  for (const dir of Object.values(dirs)) await makeFolder(dir);
  const busy = new Set();
  const objectPath = (fileId) => join(dirs.objects, fileId);
  const uploadPath = (uploadId) => join(dirs.uploads, uploadId);

  async function removeQuietly(path) {
    await rm(path, { force: true }).catch((error) =>
      console.error(`[local-backend] cannot remove ${path}: ${error.message}`),
    );
  }

  return {
    objectPath,

    /** Streams a whole object into a new file; returns { fileId, size }. The file stays busy until settled. */
    async writeObject(source, limit) {
      const fileId = randomUUID();
      const temp = join(dirs.incoming, fileId);
      busy.add(fileId);
      let fd = null;
      try {
        fd = openSync(temp, "wx", 0o600);
        const size = await copyInto(source, fd, 0, limit);
        await syncDescriptor(fd);
        closeSync(fd);
        fd = null;
        renameSync(temp, objectPath(fileId));
        await syncFolder(dirs.objects);
        return { fileId, size };
      } catch (error) {
        if (fd !== null) closeSync(fd);
        await removeQuietly(temp);
        busy.delete(fileId);
        throw diskFull(error);
      }
    },

    /** The new object file is named in a committed row now (or removed): it is no longer busy. */
    settle(fileId) {
      busy.delete(fileId);
    },

    async removeObjects(fileIds) {
      for (const fileId of fileIds) {
        if (fileId) await removeQuietly(objectPath(fileId));
      }
    },

    /**
     * Appends a chunk at `offset` (dropping anything past it that an earlier,
     * failed chunk left) and returns its length; past `limit` bytes, or when
     * the body ends early, the file is cut back to `offset`.
     */
    async appendUpload(uploadId, offset, source, limit) {
      busy.add(uploadId);
      let fd = null;
      try {
        try {
          fd = openSync(uploadPath(uploadId), "r+");
        } catch (error) {
          // The first chunk makes the file.
          if (error.code !== "ENOENT" || offset !== 0) throw error;
          fd = openSync(uploadPath(uploadId), "wx", 0o600);
          await syncFolder(dirs.uploads);
        }
        ftruncateSync(fd, offset);
        const written = await copyInto(source, fd, offset, limit);
        await syncDescriptor(fd);
        return written;
      } catch (error) {
        if (fd !== null) ftruncateSync(fd, offset);
        throw diskFull(error);
      } finally {
        if (fd !== null) closeSync(fd);
        busy.delete(uploadId);
      }
    },

    /** Moves a complete upload into place as a new object file (busy until settled); returns its id. */
    async promoteUpload(uploadId) {
      const fileId = randomUUID();
      busy.add(fileId);
      try {
        renameSync(uploadPath(uploadId), objectPath(fileId));
      } catch (error) {
        // An upload of no bytes has no file yet.
        if (error.code !== "ENOENT") throw error;
        closeSync(openSync(objectPath(fileId), "wx", 0o600));
      }
      await syncFolder(dirs.objects);
      return fileId;
    },

    /** Undoes promoteUpload when its row could not be written. */
    async demoteUpload(fileId, uploadId) {
      renameSync(objectPath(fileId), uploadPath(uploadId));
      busy.delete(fileId);
    },

    /**
     * The start-up sweep: removes the direct uploads left in incoming/ and
     * the leftovers of a crash in uploads/ and objects/, never a file last
     * written before `keptBefore` (milliseconds; the import of an earlier
     * version's folder, whose files this backend never wrote); returns the
     * stored files that no row names and that are kept.
     */
    async sweepAtStart(keep, { keptBefore }) {
      for (const name of await readdir(dirs.incoming)) await removeQuietly(join(dirs.incoming, name));
      const named = [];
      const unnamed = [];
      for (const dir of [dirs.uploads, dirs.objects]) {
        for (const name of await readdir(dir)) {
          const path = join(dir, name);
          const changed = await stat(path).then(
            (found) => found.mtimeMs,
            () => null,
          );
          if (changed !== null) (keep.has(name) ? named : unnamed).push({ path, changed });
        }
      }
      const newestNamed = Math.max(-Infinity, ...named.map((file) => file.changed));
      const crashLeftovers =
        unnamed.length <= CRASH_LEFTOVERS &&
        unnamed.every((file) => file.changed > keptBefore) &&
        unnamed.every((file) => file.changed >= newestNamed - CRASH_WINDOW_MS);
      if (!crashLeftovers) return unnamed.map((file) => file.path);
      for (const file of unnamed) await removeQuietly(file.path);
      return [];
    },

    /** Removes every file that neither `keep` (the ids rows name) nor an upload in flight holds. */
    async sweep(keep) {
      for (const dir of Object.values(dirs)) {
        for (const name of await readdir(dir)) {
          if (!busy.has(name) && !keep.has(name)) await removeQuietly(join(dir, name));
        }
      }
    },
  };
}
