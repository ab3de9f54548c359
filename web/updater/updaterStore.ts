// The update state of the signed-in application and its three operations,
// kept outside React so that the provider only mirrors it.
import type { DownloadEvent, UpdateInfo } from "../shell/catalogue";

/** "unconfigured": this build has no update channel, so nothing can be checked. */
type UpdateStatus = "idle" | "checking" | "available" | "uptodate" | "unconfigured" | "downloading" | "ready" | "error";

export interface UpdateProgress {
  downloaded: number;
  contentLength: number;
  fraction: number;
}

export interface UpdaterSnapshot {
  version: string;
  status: UpdateStatus;
  update: UpdateInfo | null;
  progress: UpdateProgress | null;
  error: string | null;
}

export interface UpdaterValue extends UpdaterSnapshot {
  check: (options?: { silent?: boolean }) => Promise<void>;
  install: () => Promise<void>;
  relaunch: () => Promise<void>;
}

/** What the store needs of the shell. */
export interface UpdaterDeps {
  appVersion: () => Promise<string>;
  /** Whether this build has an update channel; answered at once, without the network. */
  hasUpdateChannel: () => Promise<boolean>;
  check: () => Promise<UpdateInfo | null>;
  downloadAndInstall: (update: UpdateInfo, onEvent: (event: DownloadEvent) => void) => Promise<void>;
  relaunch: () => Promise<void>;
}

const UNKNOWN_VERSION = "…";

/**
 * A failure that only says the page runs outside the desktop shell.
 * @internal
 */
export function isOutsideShell(error: unknown): boolean {
  const text = messageOf(error) ?? "";
  return text.includes("not running inside the desktop shell") || /ipc/i.test(text);
}

/** The shell's answer in a build without update settings: nothing was checked. */
function isNotConfigured(error: unknown): boolean {
  return (messageOf(error) ?? "").startsWith("Updates are not configured");
}

function messageOf(error: unknown): string | null {
  if (typeof error === "string") return error || null;
  if (error instanceof Error) return error.message || null;
  return null;
}

export function createUpdaterStore(deps: UpdaterDeps) {
  let snapshot: UpdaterSnapshot = {
    version: UNKNOWN_VERSION,
    status: "idle",
    update: null,
    progress: null,
    error: null,
  };
  let checking = false;
  // Known to have no update channel: no check is made, and none is offered.
  let noChannel = false;
  const listeners = new Set<() => void>();

  const set = (next: Partial<UpdaterSnapshot>) => {
    snapshot = { ...snapshot, ...next };
    listeners.forEach((listener) => listener());
  };

  async function loadVersion() {
    try {
      const version = await deps.appVersion();
      set({ version: typeof version === "string" && version ? version : "dev" });
    } catch {
      set({ version: "dev" });
    }
  }

  async function loadChannel() {
    try {
      noChannel = !(await deps.hasUpdateChannel());
    } catch (error) {
      // Any other failure is left to the check to report.
      noChannel = isOutsideShell(error);
    }
    if (noChannel && !checking) set({ status: "unconfigured", error: null });
  }

  async function check(options: { silent?: boolean } = {}) {
    if (checking || noChannel) return;
    checking = true;
    set({ error: null, status: "checking" });
    try {
      const found = await deps.check();
      if (found) set({ update: found, status: "available" });
      else set({ status: options.silent ? "idle" : "uptodate" });
    } catch (error) {
      // Only a check that was made can find the program up to date.
      if (isNotConfigured(error) || isOutsideShell(error)) set({ status: "unconfigured" });
      else set({ error: messageOf(error) ?? "Update check failed.", status: "error" });
    } finally {
      checking = false;
    }
  }

  async function install() {
    const update = snapshot.update;
    if (!update) return;
    set({ error: null, status: "downloading", progress: { downloaded: 0, contentLength: 0, fraction: 0 } });
    let downloaded = 0;
    let length = 0;
    try {
      await deps.downloadAndInstall(update, (event) => {
        if (event.event === "Started") {
          length = event.data.contentLength ?? 0;
          set({ progress: { downloaded: 0, contentLength: length, fraction: 0 } });
        } else if (event.event === "Progress") {
          downloaded += event.data.chunkLength;
          set({ progress: { downloaded, contentLength: length, fraction: length > 0 ? downloaded / length : 0 } });
        } else {
          set({ progress: { downloaded: length, contentLength: length, fraction: 1 } });
        }
      });
      set({ status: "ready" });
    } catch (error) {
      set({ error: messageOf(error) ?? "Update download failed.", status: "error" });
    }
  }

  async function relaunch() {
    try {
      await deps.relaunch();
    } catch (error) {
      set({ error: messageOf(error) ?? "Relaunch failed.", status: "error" });
    }
  }

  return {
    getSnapshot: () => snapshot,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    loadVersion,
    loadChannel,
    check,
    install,
    relaunch,
  };
}

/** The download's percentage, rounded; 0 without progress. */
export const percentOf = (progress: UpdateProgress | null) => Math.round((progress?.fraction ?? 0) * 100);
