// The updater's public face: the provider and its hook, the banner and the
// About row of Settings.
export { UpdaterProvider, useUpdater } from "./UpdaterProvider";
export { UpdateBanner } from "./UpdateBanner";
export { UpdateAboutRow } from "./UpdateAboutRow";
export type { UpdaterValue, UpdateStatus, UpdateProgress } from "./updaterStore";
