// The rows of a structured transcript: utterances with their speakers, and
// the markers between them. Only the rows near the visible part are made, so
// that a meeting of several hours stays quick to show and to scroll.
import { Camera, MapPin, X } from "lucide-react";
import { memo, useCallback, useState } from "react";
import { formatTimestamp } from "../../common/text/formats";
import { IconButton } from "../../common/ui/IconButton";
import { WindowedList } from "../../common/ui/WindowedList";
import { DEFAULT_MARKER_COLOR, type Marker, type TranscriptRow, type Utterance } from "./transcript";

// Only the first rows fade in, one after another.
const FADING_ROWS = 20;
const FADE_STEP_MS = 15;

const fade = (position: number) =>
  position < FADING_ROWS
    ? { className: " fade-in", style: { animationDelay: `${position * FADE_STEP_MS}ms` } }
    : { className: "", style: undefined };

export function MarkerIcon({ marker, size = 14 }: { marker: Marker; size?: number }) {
  const color = marker.color || DEFAULT_MARKER_COLOR;
  return marker.type === "image" ? (
    <Camera size={size} color={color} aria-hidden />
  ) : (
    <MapPin size={size} color={color} aria-hidden />
  );
}

interface UtteranceRowProps {
  utterance: Utterance;
  index: number;
  position: number;
  name: string;
  playable: boolean;
  onJump: (seconds: number) => void;
  onRename: (index: number) => void;
}

const UtteranceRow = memo(function UtteranceRow({
  utterance,
  index,
  position,
  name,
  playable,
  onJump,
  onRename,
}: UtteranceRowProps) {
  const time = formatTimestamp(utterance.start);
  const { className, style } = fade(position);
  return (
    <div className={`transcript-row utterance${className}`} style={style}>
      {playable ? (
        <button
          type="button"
          className="transcript-time"
          aria-label={`Jump to ${time}`}
          onClick={() => onJump(utterance.start)}
        >
          {time}
        </button>
      ) : (
        <span className="transcript-time">{time}</span>
      )}
      <div className="transcript-body">
        <button type="button" className="transcript-speaker" onClick={() => onRename(index)}>
          {name}
        </button>
        <p className="transcript-text">{utterance.text}</p>
      </div>
    </div>
  );
});

interface MarkerRowProps {
  marker: Marker;
  position: number;
  onJump: (seconds: number) => void;
  onShowImage: (marker: Marker) => void;
}

const MarkerRow = memo(function MarkerRow({ marker, position, onJump, onShowImage }: MarkerRowProps) {
  const color = marker.color || DEFAULT_MARKER_COLOR;
  const { className, style } = fade(position);
  return (
    <div className={`transcript-row marker${className}`} style={style}>
      <div
        role="button"
        tabIndex={0}
        className="marker-card"
        style={{ borderLeftColor: color }}
        onClick={() => onJump(marker.timestamp_sec)}
        onKeyDown={(e) => {
          if (e.key === "Enter") onJump(marker.timestamp_sec);
        }}
      >
        <span className="marker-time" style={{ color }}>
          <MarkerIcon marker={marker} />
          {formatTimestamp(Math.round(marker.timestamp_sec))}
        </span>
        {marker.label && <span className="marker-label">{marker.label}</span>}
        {marker.type === "image" && marker.image_url && (
          <img
            className="marker-thumb"
            src={marker.image_url}
            alt={marker.label || "Marker image"}
            onClick={(e) => {
              e.stopPropagation();
              onShowImage(marker);
            }}
          />
        )}
      </div>
    </div>
  );
});

function FullSizeImage({ marker, onClose }: { marker: Marker; onClose: () => void }) {
  return (
    <div className="image-viewer" onClick={onClose}>
      <IconButton className="icon-button image-viewer-close" label="Close" onClick={onClose}>
        <X size={18} />
      </IconButton>
      <img src={marker.image_url ?? ""} alt="Full size" onClick={(e) => e.stopPropagation()} />
    </div>
  );
}

interface TranscriptRowsProps {
  rows: readonly TranscriptRow[];
  names: readonly string[];
  playable: boolean;
  onJump: (seconds: number) => void;
  onRename: (index: number) => void;
}

// Assumed heights of a row not yet measured (the list measures each row it shows).
const TIME_COLUMN_PX = 86;
const CHAR_PX = 7.2;
const LINE_PX = 21;

function estimatedHeight(row: TranscriptRow, width: number): number {
  if (row.kind === "marker") return row.marker.type === "image" && row.marker.image_url ? 72 : 48;
  const perLine = Math.max(20, Math.floor(Math.max(width - TIME_COLUMN_PX, 120) / CHAR_PX));
  return 32 + Math.max(1, Math.ceil(row.utterance.text.length / perLine)) * LINE_PX;
}

export function TranscriptRows({ rows, names, playable, onJump, onRename }: TranscriptRowsProps) {
  const [image, setImage] = useState<Marker | null>(null);
  const estimate = useCallback((index: number, width: number) => estimatedHeight(rows[index], width), [rows]);
  const renderRow = useCallback(
    (position: number) => {
      const row = rows[position];
      return row.kind === "marker" ? (
        <MarkerRow marker={row.marker} position={position} onJump={onJump} onShowImage={setImage} />
      ) : (
        <UtteranceRow
          utterance={row.utterance}
          index={row.index}
          position={position}
          name={names[row.index]}
          playable={playable}
          onJump={onJump}
          onRename={onRename}
        />
      );
    },
    [rows, names, playable, onJump, onRename],
  );
  return (
    <>
      <WindowedList className="transcript-rows" count={rows.length} estimate={estimate} renderRow={renderRow} />
      {image && <FullSizeImage marker={image} onClose={() => setImage(null)} />}
    </>
  );
}
