// The "About" row of Settings: the running version, where the update stands,
// and the one action that moves it on.
import { Check, Download, Laptop, Loader2, RefreshCw } from "lucide-react";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { useUpdater } from "./UpdaterProvider";
import { percentOf, type UpdaterSnapshot } from "./updaterStore";
import { useRestartForUpdate } from "./useRestartForUpdate";
import "./updater.css";

function aboutLine({ status, version, update, progress }: UpdaterSnapshot): string {
  const next = update?.version ?? "";
  switch (status) {
    case "available":
      return `Version ${version} — update to ${next} available`;
    case "downloading":
      return `Downloading ${next}… ${percentOf(progress)}%`;
    case "ready":
      return `Version ${next} installed — restart to apply`;
    case "uptodate":
      return `Version ${version} — you're up to date`;
    case "unconfigured":
      return `Version ${version} — this build does not check for updates`;
    default:
      return `Version ${version}`;
  }
}

/** `recordingActive`: a recording runs, so "Restart" must wait. */
export function UpdateAboutRow({ recordingActive = false }: { recordingActive?: boolean }) {
  const updater = useUpdater();
  const { status, error, install, check } = updater;
  const restart = useRestartForUpdate(recordingActive);

  let action;
  if (status === "available") {
    action = (
      <button type="button" className="update-row-action" onClick={() => void install()}>
        <Download size={14} aria-hidden /> Install
      </button>
    );
  } else if (status === "ready") {
    action = (
      <button type="button" className="update-row-action" onClick={restart}>
        <RefreshCw size={14} aria-hidden /> Restart
      </button>
    );
  } else if (status === "unconfigured") {
    // No update channel: a check could only fail, so none is offered.
    action = null;
  } else {
    const checking = status === "checking";
    const Icon = checking ? Loader2 : status === "uptodate" ? Check : RefreshCw;
    action = (
      <button
        type="button"
        className="update-row-action"
        disabled={checking || status === "downloading"}
        onClick={() => void check()}
      >
        <Icon size={14} className={checking ? "spin" : undefined} aria-hidden />{" "}
        {checking ? "Checking…" : "Check for updates"}
      </button>
    );
  }

  return (
    <div className="update-row">
      <Laptop size={18} className="update-row-icon" aria-hidden />
      <div className="update-row-text">
        <div className="update-row-title">{DESKTOP_WORDS.aboutTitle}</div>
        <div className="update-row-line">{aboutLine(updater)}</div>
        {status === "error" && error && <div className="update-row-error">{error}</div>}
      </div>
      {action}
    </div>
  );
}
