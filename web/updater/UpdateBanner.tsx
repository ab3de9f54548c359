// The card at the bottom of the window that offers a found update, shows its
// download and asks for the restart that finishes it.
import { Download, Loader2, RefreshCw, X } from "lucide-react";
import { useState } from "react";
import { useUpdater } from "./UpdaterProvider";
import { percentOf } from "./updaterStore";
import { useRestartForUpdate } from "./useRestartForUpdate";
import "./updater.css";
import { IconButton } from "../common/ui/IconButton";

/** `recordingActive`: a recording runs, so "Restart now" must wait. */
export function UpdateBanner({ recordingActive = false }: { recordingActive?: boolean }) {
  const { status, update, progress, install } = useUpdater();
  const restart = useRestartForUpdate(recordingActive);
  const [later, setLater] = useState(false);

  if (status !== "available" && status !== "downloading" && status !== "ready") return null;
  if (status === "available" && later) return null;
  const percent = percentOf(progress);

  return (
    <div className="update-banner" role="status">
      <span className="update-banner-icon" aria-hidden>
        {status === "available" && <Download size={16} />}
        {status === "downloading" && <Loader2 size={16} className="spin" />}
        {status === "ready" && <RefreshCw size={16} />}
      </span>
      {status === "available" && (
        <>
          <div className="update-banner-text">
            <div className="update-banner-title">Update available</div>
            <div className="update-banner-line">Version {update?.version} is ready to install.</div>
          </div>
          <button type="button" className="update-banner-action" onClick={() => void install()}>
            Install
          </button>
          <IconButton className="update-banner-close" label="Later" onClick={() => setLater(true)}>
            <X size={14} aria-hidden />
          </IconButton>
        </>
      )}
      {status === "downloading" && (
        <div className="update-banner-text">
          <div className="update-banner-title">{`Downloading update… ${percent}%`}</div>
          <div
            className="update-banner-bar"
            role="progressbar"
            aria-valuenow={percent}
            aria-valuemin={0}
            aria-valuemax={100}
          >
            <div className="update-banner-fill" style={{ width: `${percent}%` }} />
          </div>
        </div>
      )}
      {status === "ready" && (
        <>
          <div className="update-banner-text">
            <div className="update-banner-title">Update ready</div>
            <div className="update-banner-line">Restart Nemba to finish updating.</div>
          </div>
          <button type="button" className="update-banner-action" onClick={restart}>
            Restart now
          </button>
        </>
      )}
    </div>
  );
}
