// The public bucket "icons": the task apps' and integrations' icons, drawn as
// SVG and shipped in the web build's "icons" folder (web/public/icons, which
// the build copies as it is). The web UI asks for the names the hosted bucket
// uses ("todoist-icon.jpg"); here a name's extension is set aside and its stem
// names the drawing, answered as the SVG it is.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

// Started without a web build, the backend serves the drawings from the web UI's sources.
const SOURCE_FOLDER = fileURLToPath(new URL("../../../../web/public/icons/", import.meta.url));
// One plain file name: no folder, nothing hidden, so no name reaches outside the folder.
const ICON_NAME = /^([A-Za-z0-9][A-Za-z0-9_-]*)(\.[A-Za-z0-9]+)?$/;

export const ICON_TYPE = "image/svg+xml";

/** The folder the icons come from: the web build's when the backend serves one, else the sources'. */
export const iconFolder = (webAppDir) => (webAppDir ? join(webAppDir, "icons") : SOURCE_FOLDER);

/** The drawing for an object name of the bucket, or null when there is none. */
export async function readIcon(folder, name) {
  const found = ICON_NAME.exec(name);
  if (!found) return null;
  try {
    return await readFile(join(folder, `${found[1]}.svg`));
  } catch (error) {
    if (error.code === "ENOENT" || error.code === "EISDIR") return null;
    throw error;
  }
}
