// The recordings that wait on this computer to be uploaded, with their retry.
// A recording being uploaded (from here or from its upload card) says so and
// offers nothing until its run ends.
import { CircleAlert, FolderOpen, Loader2, Mic, Trash2, Upload } from "lucide-react";
import { DESKTOP_WORDS } from "../../common/text/desktopWords";
import { formatFileSize, formatMinutes, formatRelativeTime, noteSeconds } from "../../common/text/formats";
import { IconButton } from "../../common/ui/IconButton";
import { isEmptyRecordingError, type PendingRecording } from "../../recording";
import type { UploadingTest } from "./feedFilters";
import type { BusyUpload } from "./usePendingUploads";

export interface PendingUploadsProps {
  entries: readonly PendingRecording[];
  /** The feed's own retry, with its progress. */
  busy: BusyUpload | null;
  uploading: UploadingTest;
  onRetry: (entry: PendingRecording) => void;
  onReveal: (entry: PendingRecording) => void;
  onDiscard: (entry: PendingRecording) => void;
}

function rowTitle(uploading: boolean, fraction: number, failed: boolean, empty: boolean): string {
  if (empty) return "Empty recording — nothing to upload";
  if (uploading) return fraction > 0 && fraction < 1 ? `Uploading… ${Math.round(fraction * 100)}%` : "Uploading…";
  if (failed) return "Upload failed — click to retry";
  return "Recording — click to upload";
}

export function PendingUploads({ entries, busy, uploading, onRetry, onReveal, onDiscard }: PendingUploadsProps) {
  return (
    <section className="feed-section" aria-label="Pending Uploads">
      <h2 className="feed-section-title">Pending Uploads</h2>
      <ul className="feed-pending">
        {entries.map((entry) => {
          const rowBusy = uploading(entry);
          const fraction = busy?.id === entry.id ? busy.fraction : 0;
          const failed = entry.status === "failed" && !rowBusy;
          const empty = failed && isEmptyRecordingError(entry.rawError || entry.error);
          const retry = () => {
            if (!rowBusy && !empty) onRetry(entry);
          };
          return (
            <li key={entry.id} className={`feed-pending-row${failed ? " failed" : ""}`} data-pending-id={entry.id}>
              <div
                className="feed-pending-main"
                role="button"
                tabIndex={rowBusy || empty ? -1 : 0}
                aria-disabled={Boolean(rowBusy || empty)}
                onClick={retry}
                onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && retry()}
              >
                <span className="feed-row-icon">
                  {rowBusy ? (
                    <Loader2 size={16} className="spin" />
                  ) : failed ? (
                    <CircleAlert size={16} />
                  ) : (
                    <Mic size={16} />
                  )}
                </span>
                <div className="feed-pending-text">
                  <div className="feed-pending-title">
                    <span>{rowTitle(rowBusy, fraction, failed, empty)}</span>
                    <span className={`feed-badge${failed ? " danger" : rowBusy ? " status-uploading" : ""}`}>
                      {failed ? "Failed" : rowBusy ? "Uploading" : "Local"}
                    </span>
                  </div>
                  {failed && entry.error && <p className="feed-pending-error">{entry.error}</p>}
                  {failed && entry.rawError && (
                    <details className="feed-pending-details" onClick={(e) => e.stopPropagation()}>
                      <summary>Details</summary>
                      <pre>{entry.rawError}</pre>
                    </details>
                  )}
                  <p className="feed-row-meta">
                    {[
                      formatRelativeTime(entry.createdAt),
                      formatMinutes(noteSeconds(entry.durationSec)),
                      formatFileSize(entry.fileSize),
                    ]
                      .filter(Boolean)
                      .join(" · ")}
                  </p>
                </div>
              </div>
              {!rowBusy && (
                <div className="feed-pending-actions">
                  {!empty && (
                    <button type="button" className="button secondary" onClick={retry}>
                      <Upload size={14} /> Upload now
                    </button>
                  )}
                  <IconButton
                    className="icon-button"
                    label={DESKTOP_WORDS.showInFolder}
                    onClick={() => onReveal(entry)}
                  >
                    <FolderOpen size={14} />
                  </IconButton>
                  <IconButton className="icon-button" label="Delete recording" onClick={() => onDiscard(entry)}>
                    <Trash2 size={14} />
                  </IconButton>
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
