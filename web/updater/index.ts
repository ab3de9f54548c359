// The updater's public face: the provider, the banner and the About row of
// Settings.

export { UpdateAboutRow } from "./UpdateAboutRow";
export { UpdateBanner } from "./UpdateBanner";
export { UpdaterProvider } from "./UpdaterProvider";
