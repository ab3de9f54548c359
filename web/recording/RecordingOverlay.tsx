// The recording overlay: a bottom sheet with the pre-record sheet, the
// controls of a running recording (notepad, markers) or the error view.
import { AlertTriangle, Camera, Check, MapPin, Pause, Play, Square, Trash2, X } from "lucide-react";
import { type DragEvent, type ReactNode, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { formatDuration } from "../common/text/formats";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { useLatest } from "../common/ui/useLatest";
import { useModalLayer } from "../common/ui/useModalLayer";
import { useTimedMark } from "../common/ui/useTimedMark";
import { PreRecordSheet } from "./PreRecordSheet";
import { pulseOpacity } from "./pulse";
import { useRecordingCalendar } from "./RecordingCalendarSlot";
import { useRecording } from "./RecordingProvider";
import type { RecordingMarker, RecordingValue } from "./types";
import "./recording.css";
import { IconButton } from "../common/ui/IconButton";
import { useTwoFrames } from "./useTwoFrames";

const SLIDE_OUT_MS = 350;
const SAVED_CHIP_MS = 1200;
const TAG_COLOR = "#F87171";
const NOTEPAD_PLACEHOLDER =
  "Write anything — your thoughts stay here for the whole recording. Drag an image, paste a screenshot, or tap Photo / Highlight below.";

const firstImage = (files: Iterable<File>) => [...files].find((file) => file.type.startsWith("image/")) ?? null;

/** Mounted while visible or sliding out; "slid" two frames after mounting. */
function useSheet(visible: boolean) {
  const slid = useTwoFrames(visible);
  // Counts the closes; non-zero while the latest close slides out.
  const [closing, setClosing] = useState(0);
  useEffect(() => {
    if (!visible) return;
    return () => setClosing((count) => count + 1);
  }, [visible]);
  useEffect(() => {
    if (closing === 0) return;
    const timer = setTimeout(() => setClosing(0), SLIDE_OUT_MS);
    return () => clearTimeout(timer);
  }, [closing]);
  return { mounted: visible || closing !== 0, slid };
}

function markerLabel(marker: RecordingMarker) {
  return marker.label ?? (marker.type === "image" ? "Photo" : "Highlight");
}

/** A layer over the whole window, above the sheet and the floating bar; a click outside its content closes it. */
function WindowLayer({
  className,
  onClose,
  children,
}: {
  className: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer, { onEscape: onClose });
  return createPortal(
    <div className={className} onClick={onClose} ref={layer} tabIndex={-1}>
      {children}
    </div>,
    document.body,
  );
}

function RecordingView({ r, onDiscard }: { r: RecordingValue; onDiscard: () => void }) {
  const paused = r.phase === "paused";
  const [saved, showSaved] = useTimedMark(SAVED_CHIP_MS);
  const [dragDepth, setDragDepth] = useState(0);
  const [fullImage, setFullImage] = useState<{ url: string; id: string } | null>(null);
  const [highlightId, setHighlightId] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const onText = (text: string) => {
    r.setNoteText(text);
    if (!text) return;
    showSaved(true);
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragDepth(0);
    const image = firstImage(e.dataTransfer.files);
    if (image) r.addImageMarker(image);
  };

  const { EventChip } = useRecordingCalendar();
  const markers = [...r.localMarkers].reverse();
  const highlight = highlightId ? r.localMarkers.find((m) => m.id === highlightId) : undefined;

  return (
    <div className="rec-view">
      <div className="rec-header">
        <button
          type="button"
          className="button secondary"
          onClick={() => void (paused ? r.resumeRecording() : r.pauseRecording())}
        >
          {paused ? <Play size={14} /> : <Pause size={14} />} {paused ? "Resume" : "Pause"}
        </button>
        <div className="rec-header-middle">
          <span className={`rec-dots${paused ? " paused" : ""}`}>
            {[0, 1, 2].map((behind) => (
              <i key={behind} style={paused ? undefined : { opacity: pulseOpacity(r.elapsed, behind) }} />
            ))}
          </span>
          <span className="rec-time" data-testid="overlay-elapsed">
            {formatDuration(r.elapsed)}
          </span>
          <span className="rec-source">
            {DESKTOP_WORDS.recordingSource}
            {paused ? " · paused" : ""}
          </span>
        </div>
        <button type="button" className="button danger" onClick={() => void r.handleStopAndUpload()}>
          <Square size={12} fill="#fff" color="#fff" /> Stop
        </button>
      </div>

      {EventChip && (
        <div className="rec-linked-event">
          <EventChip event={r.selectedEvent} onSelect={r.setSelectedEvent} onClear={() => r.setSelectedEvent(null)} />
        </div>
      )}

      <div
        className="rec-notepad"
        onDragEnter={(e) => {
          e.preventDefault();
          setDragDepth((d) => d + 1);
        }}
        onDragLeave={() => setDragDepth((d) => Math.max(0, d - 1))}
        onDragOver={(e) => e.preventDefault()}
        onDrop={onDrop}
      >
        <div className="rec-notepad-head">
          <span>Notepad</span>
          {saved && (
            <span className="rec-saved">
              <Check size={12} /> Saved
            </span>
          )}
        </div>
        <textarea value={r.noteText} placeholder={NOTEPAD_PLACEHOLDER} onChange={(e) => onText(e.target.value)} />
        {dragDepth > 0 && <div className="rec-dropzone">Drop image to add marker</div>}
      </div>

      {markers.length > 0 && (
        <div className="rec-marker-strip">
          {markers.map((m) => (
            <button
              key={m.id}
              type="button"
              className="rec-marker-chip"
              title={markerLabel(m)}
              onClick={() =>
                m.type === "image" && m.imagePreviewUrl
                  ? setFullImage({ url: m.imagePreviewUrl, id: m.id })
                  : setHighlightId(m.id)
              }
            >
              {m.type === "image" && m.imagePreviewUrl ? (
                <img src={m.imagePreviewUrl} alt="" width={18} height={18} />
              ) : (
                <MapPin size={14} color={m.color ?? TAG_COLOR} />
              )}
              <span>{formatDuration(m.timestampSec)}</span>
            </button>
          ))}
        </div>
      )}

      <div className="rec-actions">
        <label className="rec-action">
          <span className="rec-round big">
            <Camera size={18} />
          </span>
          Photo
          <input
            ref={fileInput}
            type="file"
            accept="image/*"
            hidden
            onChange={(e) => {
              const file = e.target.files?.[0];
              if (file && file.type.startsWith("image/")) r.addImageMarker(file);
              e.target.value = "";
            }}
          />
        </label>
        <button type="button" className="rec-action" onClick={r.addTag}>
          <span className="rec-round big">
            <MapPin size={18} />
          </span>
          Highlight
        </button>
        <button type="button" className="rec-action" onClick={onDiscard}>
          <span className="rec-round big rec-danger">
            <Trash2 size={18} />
          </span>
          Discard
        </button>
      </div>

      {fullImage && (
        <WindowLayer className="rec-fullimage" onClose={() => setFullImage(null)}>
          <img src={fullImage.url} alt="Full size" onClick={(e) => e.stopPropagation()} />
          <IconButton className="rec-round rec-fullimage-close" label="Close" onClick={() => setFullImage(null)}>
            <X size={16} />
          </IconButton>
          <IconButton
            className="rec-round rec-fullimage-delete rec-danger"
            label="Delete"
            onClick={(e) => {
              e.stopPropagation();
              setFullImage(null);
              r.removeMarker(fullImage.id);
            }}
          >
            <Trash2 size={16} />
          </IconButton>
        </WindowLayer>
      )}

      {highlight && (
        <WindowLayer className="rec-highlight-layer" onClose={() => setHighlightId(null)}>
          <div className="rec-highlight-card" onClick={(e) => e.stopPropagation()}>
            <div className="rec-highlight-head">
              <span>Highlight · {formatDuration(highlight.timestampSec)}</span>
              <IconButton className="icon-button" label="Close" onClick={() => setHighlightId(null)}>
                <X size={16} />
              </IconButton>
            </div>
            <div className="rec-highlight-label">{highlight.label ?? "Highlight"}</div>
            <p className="rec-highlight-note">
              No transcript was available when you tapped — context will be available once the recording is transcribed.
            </p>
            <button
              type="button"
              className="button danger"
              onClick={() => {
                r.removeMarker(highlight.id);
                setHighlightId(null);
              }}
            >
              Remove
            </button>
          </div>
        </WindowLayer>
      )}
    </div>
  );
}

function ErrorView({ r: { errorMessage, resetToIdle, closeOverlay } }: { r: RecordingValue }) {
  return (
    <div className="rec-error">
      <AlertTriangle size={32} />
      <div className="rec-error-title">Something went wrong</div>
      <div className="rec-error-message">{errorMessage}</div>
      <div className="rec-error-actions">
        <button type="button" className="button primary" onClick={resetToIdle}>
          Try Again
        </button>
        <button type="button" className="button secondary" onClick={closeOverlay}>
          Close
        </button>
      </div>
    </div>
  );
}

export function RecordingOverlay() {
  const r = useRecording();
  const { mounted, slid } = useSheet(r.overlayVisible);
  const [confirmDiscard, setConfirmDiscard] = useState(false);
  const running = r.phase === "recording" || r.phase === "paused";
  const latest = useLatest(r);
  // While it slides out the sheet keeps what it showed when it was closed: a
  // stop or discard has already made the recorder idle.
  const [held, setHeld] = useState(r);
  if (r.overlayVisible && held !== r) setHeld(r);
  const shown = r.overlayVisible ? r : held;
  const shownRunning = shown.phase === "recording" || shown.phase === "paused";

  const sheet = useRef<HTMLDivElement>(null);
  useModalLayer(sheet, { active: mounted && r.overlayVisible, onEscape: () => r.closeOverlay() });

  useEffect(() => {
    if (!r.overlayVisible || !running) return;
    const onPaste = (e: ClipboardEvent) => {
      const item = [...(e.clipboardData?.items ?? [])].find((i) => i.type.startsWith("image/"));
      const file = item?.getAsFile();
      if (!file) return;
      e.preventDefault();
      latest.current.addImageMarker(file);
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  }, [r.overlayVisible, running, latest]);

  if (!mounted) return null;
  return (
    <div className={`rec-overlay${slid ? " shown" : ""}`} data-testid="recording-overlay">
      <div className="rec-backdrop drag-region" data-drag-region onClick={r.closeOverlay} />
      <div className="rec-sheet" role="dialog" aria-modal="true" aria-label="Recording" ref={sheet} tabIndex={-1}>
        <div className="rec-sheet-strip drag-region" data-drag-region />
        <button type="button" className="rec-grab" aria-label="Close recording sheet" onClick={r.closeOverlay} />
        {shown.phase === "error" ? (
          <ErrorView r={shown} />
        ) : shownRunning ? (
          <RecordingView r={shown} onDiscard={() => setConfirmDiscard(true)} />
        ) : (
          <PreRecordSheet
            event={shown.selectedEvent}
            onStart={() => void r.startRecording()}
            onCancel={() => {
              if (r.selectedEvent) r.setSelectedEvent(null);
              r.closeOverlay();
            }}
          />
        )}
      </div>
      <ConfirmDialog
        open={confirmDiscard}
        title="Discard Recording"
        message="Are you sure you want to discard this recording? It cannot be recovered."
        confirmLabel="Discard"
        variant="danger"
        onConfirm={() => {
          setConfirmDiscard(false);
          void r.discardRecording();
        }}
        onCancel={() => setConfirmDiscard(false)}
      />
    </div>
  );
}
