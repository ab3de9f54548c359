// The store's door to the shell: the application version, the updater
// plug-in's commands with their progress event, and the process restart.
import { commands, nativeEvents } from "../shell/catalogue";
import { app, invoke, listen, processControl } from "../shell/native";
import type { UpdaterDeps } from "./updaterStore";

export const shellUpdaterDeps: UpdaterDeps = {
  appVersion: () => app.version(),
  hasUpdateChannel: () => invoke(commands.updaterConfigured),
  check: () => invoke(commands.updaterCheck),
  async downloadAndInstall(update, onEvent) {
    const unlisten = await listen(nativeEvents.updaterDownloadProgress, onEvent);
    try {
      await invoke(commands.updaterDownloadAndInstall, { rid: update.rid });
    } finally {
      unlisten();
    }
  },
  async relaunch() {
    await processControl.restart();
  },
};
