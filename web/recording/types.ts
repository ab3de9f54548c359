// Records shared by the recording controller, its overlay, the floating bar
// and the indicator window.
import type { PendingRecording } from "./upload/types";

export type RecordingPhase = "idle" | "recording" | "paused" | "error";

export interface RecordingMarker {
  id: string;
  timestampSec: number;
  type: "tag" | "image";
  label: string | null;
  imageBlob: Blob | null;
  imagePreviewUrl: string | null;
  color: string | null;
}

/**
 * An upload card's own state beside its queue entry, which holds the
 * recording and every mark its runs left: the run's transient progress and
 * the markers still to be saved.
 */
export interface UploadCardState {
  entryId: string;
  status: "uploading" | "error";
  progressLabel: string;
  progressFraction: number;
  errorMessage?: string;
  /** Kept with the card, not in the queue: image markers hold blobs that browser storage cannot. */
  markers: RecordingMarker[];
  markersSaved: boolean;
}

/** An upload card as shown: its queue entry together with the card's state. */
export interface UploadItem extends UploadCardState {
  entry: PendingRecording;
}

/** The calendar event a recording belongs to; the calendar service fills it in later. */
export interface RecordingCalendarEvent {
  id: string;
  title?: string;
  [field: string]: unknown;
}

export interface PendingAutoStop {
  reason: string;
  fireAt: number;
}

export interface RecordingValue {
  phase: RecordingPhase;
  elapsed: number;
  overlayVisible: boolean;
  localMarkers: RecordingMarker[];
  noteText: string;
  errorMessage: string;
  selectedEvent: RecordingCalendarEvent | null;
  uploads: UploadItem[];
  pendingAutoStop: PendingAutoStop | null;
  openOverlay: () => void;
  openOverlayWithEvent: (event: RecordingCalendarEvent) => void;
  closeOverlay: () => void;
  setNoteText: (text: string) => void;
  setSelectedEvent: (event: RecordingCalendarEvent | null) => void;
  startRecording: () => Promise<void>;
  pauseRecording: () => Promise<void>;
  resumeRecording: () => Promise<void>;
  handleStopAndUpload: () => Promise<void>;
  discardRecording: () => Promise<void>;
  resetToIdle: () => void;
  requestAutoStop: (reason: string) => void;
  cancelAutoStop: () => void;
  retryUpload: (id: string) => void;
  discardUpload: (id: string) => Promise<void>;
  saveUploadForLater: (id: string) => void;
  addTag: () => void;
  addImageMarker: (image: Blob) => void;
  removeMarker: (id: string) => void;
}
