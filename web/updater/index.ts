// The updater's public face: the provider and its hook, the banner and the
// About row of Settings.

export { UpdateAboutRow } from "./UpdateAboutRow";
export { UpdateBanner } from "./UpdateBanner";
export { UpdaterProvider, useUpdater } from "./UpdaterProvider";
export type { UpdateProgress, UpdaterValue, UpdateStatus } from "./updaterStore";
