// The stack of small cards at the bottom centre of the main window: the
// recording pill while the overlay is closed, the auto-stop countdown and
// one card per upload.
import { Pause, Play, Square } from "lucide-react";
import { formatDuration } from "../common/text/formats";
import { AutoStopCountdown } from "./AutoStopCountdown";
import { pulseOpacity } from "./pulse";
import { useRecording } from "./RecordingProvider";
import { UploadCard } from "./UploadCard";
import { useTwoFrames } from "./useTwoFrames";
import "./recording.css";
import { IconButton } from "../common/ui/IconButton";

function RecordingPill() {
  const { phase, elapsed, openOverlay, pauseRecording, resumeRecording, handleStopAndUpload } = useRecording();
  const shown = useTwoFrames();
  const paused = phase === "paused";
  return (
    <div
      role="button"
      tabIndex={0}
      className={`rec-card rec-pill${shown ? " shown" : ""}`}
      onClick={openOverlay}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && openOverlay()}
    >
      <span
        className={`rec-dot${paused ? " paused" : " live"}`}
        style={paused ? undefined : { opacity: pulseOpacity(elapsed) }}
      />
      <span className="rec-pill-label">{paused ? "Paused" : "Recording"}</span>
      <span className="rec-time">{formatDuration(elapsed)}</span>
      <IconButton
        className="rec-round"
        label={paused ? "Resume" : "Pause"}
        onClick={(e) => {
          e.stopPropagation();
          void (paused ? resumeRecording() : pauseRecording());
        }}
      >
        {paused ? <Play size={14} /> : <Pause size={14} />}
      </IconButton>
      <IconButton
        className="rec-round rec-stop"
        label="Stop"
        onClick={(e) => {
          e.stopPropagation();
          void handleStopAndUpload();
        }}
      >
        <Square size={12} fill="currentColor" />
      </IconButton>
    </div>
  );
}

export function FloatingRecordingBar() {
  const recording = useRecording();
  const running = recording.phase === "recording" || recording.phase === "paused";
  const showPill = running && !recording.overlayVisible;
  const countdown = running ? recording.pendingAutoStop : null;
  if (!showPill && !countdown && recording.uploads.length === 0) return null;
  return (
    <div className="rec-floating-bar">
      {showPill && <RecordingPill />}
      {countdown && (
        <AutoStopCountdown
          pending={countdown}
          onCancel={recording.cancelAutoStop}
          onStopNow={() => void recording.handleStopAndUpload()}
        />
      )}
      {recording.uploads.map((item) => (
        <UploadCard
          key={item.entryId}
          item={item}
          onRetry={recording.retryUpload}
          onSaveForLater={recording.saveUploadForLater}
          onDiscard={(id) => void recording.discardUpload(id)}
        />
      ))}
    </div>
  );
}
