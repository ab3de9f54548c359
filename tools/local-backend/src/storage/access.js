// How a storage route reaches its caller, the database and the object files:
// failures come out in the storage service's shape, and a new object file is
// either named by its row or removed.
import { identifyCaller } from "../caller.js";
import { fromPostgres, storageError } from "./errors.js";

export function storageAccess({ db, settings, sessions, files }) {
  async function signedInCaller(req) {
    let caller;
    try {
      caller = await identifyCaller(req, { settings, sessions });
    } catch (error) {
      throw storageError(error.status ?? 401, "Unauthorized", error.message);
    }
    if (!caller.userId) throw storageError(401, "Unauthorized", "A signed-in user is required");
    return caller;
  }

  async function asCaller(caller, fn) {
    try {
      return await db.asCaller(caller, fn);
    } catch (error) {
      throw fromPostgres(error);
    }
  }

  /** Plain statements that carry the row rules themselves (see uploads.js). */
  async function asService(fn) {
    try {
      return await fn(db);
    } catch (error) {
      throw fromPostgres(error);
    }
  }

  /**
   * Writes the row that names a new object file (write answers putObject's
   * answer); the file it replaced goes, and so does the new file when its row
   * cannot be written.
   */
  async function nameNewFile(fileId, write, undo = () => files.removeObjects([fileId])) {
    try {
      const result = await write();
      if (result.replacedFileId) await files.removeObjects([result.replacedFileId]);
      return result;
    } catch (error) {
      await undo();
      throw error;
    } finally {
      files.settle(fileId);
    }
  }

  return { signedInCaller, asCaller, asService, nameNewFile };
}
