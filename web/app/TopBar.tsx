// The top bar: the menu button in the narrow layout and, at the right, the
// recording button.
import { Menu, Mic } from "lucide-react";
import { pulseOpacity } from "../recording/pulse";
import { useRecording } from "../recording/RecordingProvider";

export interface TopBarProps {
  showMenu: boolean;
  onMenuClick: () => void;
}

export function TopBar({ showMenu, onMenuClick }: TopBarProps) {
  return (
    <header className="top-bar drag-region" data-drag-region>
      {showMenu ? (
        // The page's own tooltip, beside the button: the engine's would stay under the pointer, over the
        // menu's first entry, once the drawer opens; this one lies under the drawer.
        <button
          type="button"
          className="icon-button has-tip"
          aria-label="Open menu"
          onClick={(e) => {
            // WebKit does not focus a clicked button; the drawer gives focus back to what had it.
            e.currentTarget.focus();
            onMenuClick();
          }}
        >
          <Menu size={18} />
          <span className="tip-beside" role="tooltip">
            Open menu
          </span>
        </button>
      ) : (
        <span className="icon-placeholder" />
      )}
      <div className="top-bar-actions">
        <RecordButton />
      </div>
    </header>
  );
}

function RecordButton() {
  const { phase, elapsed, startRecording, openOverlay } = useRecording();
  const running = phase === "recording" || phase === "paused";
  return running ? (
    <button type="button" className="button primary record-button recording" onClick={openOverlay}>
      <Mic size={16} style={{ opacity: phase === "paused" ? 1 : pulseOpacity(elapsed) }} /> Recording
    </button>
  ) : (
    <button type="button" className="button secondary record-button" onClick={() => void startRecording()}>
      <Mic size={16} /> Quick note
    </button>
  );
}
