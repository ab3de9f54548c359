// Records shared by the recording controller, its overlay, the floating bar
// and the indicator window.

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

export interface UploadItem {
  id: string;
  filePath: string;
  fileSize: number;
  durationSec: number;
  sampleRate: number;
  recordingStartedAt: number;
  status: "uploading" | "error";
  progressLabel: string;
  progressFraction: number;
  markers: RecordingMarker[];
  linkedEventId?: string;
  markersSaved: boolean;
  storagePath?: string;
  noteId?: string;
  pendingId?: string;
  errorMessage?: string;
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
