// Which chosen files become screenshots, and the name each is stored under.

export const SCREENSHOT_LIMIT = 3;

/** Raster images only, each with the extension its stored name takes. */
const SCREENSHOT_EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/heic": "heic",
};

export const SCREENSHOT_ACCEPT = Object.keys(SCREENSHOT_EXTENSIONS).join(",");

const isScreenshotType = (type: string) => Object.prototype.hasOwnProperty.call(SCREENSHOT_EXTENSIONS, type);

/**
 * Of newly chosen files, the first that still fit are taken, and of those only
 * the raster images are kept (an SVG image carries script, and a name says
 * nothing of what a file holds).
 */
export function screenshotsToAdd<F extends { type: string }>(alreadyChosen: number, chosen: readonly F[]): F[] {
  return chosen.slice(0, Math.max(0, SCREENSHOT_LIMIT - alreadyChosen)).filter((file) => isScreenshotType(file.type));
}

/** "<user>/<unix ms>_<position>.<extension of the file's type>". */
export function screenshotPath(userId: string, nowMs: number, position: number, type: string): string {
  return `${userId}/${nowMs}_${position}.${SCREENSHOT_EXTENSIONS[type] ?? "jpg"}`;
}
