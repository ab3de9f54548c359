// Whether a path names something, for the checks a start makes before it
// decides what a folder holds.
import { stat } from "node:fs/promises";

/** True when `path` names a file or folder; false when it is missing or cannot be looked at. */
export const exists = (path) =>
  stat(path).then(
    () => true,
    () => false,
  );
