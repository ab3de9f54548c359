// The auto-stop countdown card of the floating bar.
import { X } from "lucide-react";
import { useEffect, useState } from "react";
import type { PendingAutoStop } from "./types";
import { useTwoFrames } from "./useTwoFrames";

const HEADINGS: Record<string, string> = { silence: "No audio detected", "mic-released": "Microphone released" };

function countdownSeconds(fireAt: number, now: number): number {
  return Math.max(0, Math.ceil((fireAt - now) / 1000));
}

export function AutoStopCountdown({
  pending,
  onCancel,
  onStopNow,
}: {
  pending: PendingAutoStop;
  onCancel: () => void;
  onStopNow: () => void;
}) {
  const shown = useTwoFrames();
  const [now, setNow] = useState(() => Date.now());
  const [initialLeft] = useState(() => Math.max(1, pending.fireAt - Date.now()));

  useEffect(() => {
    let frame = 0;
    const step = () => {
      const t = Date.now();
      setNow(t);
      if (t < pending.fireAt) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [pending.fireAt]);

  const left = Math.max(0, pending.fireAt - now);
  return (
    <div role="alert" className={`rec-card rec-countdown${shown ? " shown" : ""}`}>
      <div className="rec-countdown-head">
        <span className="rec-countdown-reason">{HEADINGS[pending.reason] ?? "Meeting ended"}</span>
        {/* eslint-disable-next-line nemba/icon-buttons -- its tooltip says what the press keeps, its name what it dismisses */}
        <button
          type="button"
          className="icon-button"
          aria-label="Dismiss auto-stop"
          title="Keep recording"
          onClick={onCancel}
        >
          <X size={14} />
        </button>
      </div>
      <div className="rec-countdown-line">Stopping recording in {countdownSeconds(pending.fireAt, now)}s</div>
      <div className="rec-countdown-actions">
        <button type="button" className="button secondary" onClick={onCancel}>
          Keep recording
        </button>
        <button
          type="button"
          className="button danger"
          onClick={() => {
            onCancel();
            onStopNow();
          }}
        >
          Stop now
        </button>
      </div>
      <div className="rec-countdown-bar" style={{ width: `${(left / initialLeft) * 100}%` }} />
    </div>
  );
}
