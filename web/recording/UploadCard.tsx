// One upload in progress or failed, as a card of the floating bar: the
// recording's queue entry with its run's progress.
import { AlertCircle, Clock, RotateCcw, Trash2, UploadCloud } from "lucide-react";
import { formatDuration } from "../common/text/formats";
import { IconButton } from "../common/ui/IconButton";
import { pulseOpacity, usePulseStep } from "./pulse";
import type { UploadItem } from "./types";
import { useTwoFrames } from "./useTwoFrames";

export interface UploadCardProps {
  item: UploadItem;
  onRetry: (id: string) => void;
  onSaveForLater: (id: string) => void;
  onDiscard: (id: string) => void;
}

function RoundButton({
  label,
  danger,
  onClick,
  children,
}: {
  label: string;
  danger?: boolean;
  onClick: () => void;
  children: React.ReactNode;
}) {
  return (
    <IconButton className={`rec-round${danger ? " rec-danger" : ""}`} label={label} onClick={onClick}>
      {children}
    </IconButton>
  );
}

export function UploadCard({ item, onRetry, onSaveForLater, onDiscard }: UploadCardProps) {
  const shown = useTwoFrames();
  const pulse = usePulseStep(item.status === "uploading");
  const className = `rec-card rec-upload${shown ? " shown" : ""}`;
  if (item.status === "error") {
    return (
      <div className={className} data-upload-status="error">
        <AlertCircle size={18} className="rec-alert-icon" />
        <div className="rec-upload-text">
          <div className="rec-upload-title">Upload failed</div>
          <div className="rec-upload-sub">{item.errorMessage || "Tap retry to try again"}</div>
        </div>
        <RoundButton label="Retry" onClick={() => onRetry(item.entryId)}>
          <RotateCcw size={14} />
        </RoundButton>
        <RoundButton label="Save for later" onClick={() => onSaveForLater(item.entryId)}>
          <Clock size={14} />
        </RoundButton>
        <RoundButton label="Discard" danger onClick={() => onDiscard(item.entryId)}>
          <Trash2 size={14} />
        </RoundButton>
      </div>
    );
  }
  const percent = Math.round(item.progressFraction * 100);
  return (
    <div className={className} data-upload-status="uploading">
      {item.progressFraction > 0 && <div className="rec-upload-fill" style={{ width: `${percent}%` }} />}
      <UploadCloud size={18} style={{ opacity: pulseOpacity(pulse) }} />
      <div className="rec-upload-text">
        <div className="rec-upload-title">{item.progressLabel || "Processing…"}</div>
      </div>
      <span className="rec-upload-duration">{formatDuration(Math.round(item.entry.durationSec))}</span>
    </div>
  );
}
