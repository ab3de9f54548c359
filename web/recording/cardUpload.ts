// The upload card's road: the upload road (./upload/runQueuedUpload.ts)
// walked for a card of the floating bar, which shows each step and the
// bytes sent, saves the recording's markers once the note exists, and links
// the meeting under way when no event was chosen.
import { formatFileSize } from "../common/text/formats";
import type { RecordingMarker, UploadCardState } from "./types";
import { runQueuedUpload, type UploadStep } from "./upload/runQueuedUpload";
import { classifyUploadError } from "./upload/uploadErrors";
import type { UploadStageDeps } from "./upload/uploadStages";

/** The controller's cards, by their queue entry's id. */
export interface UploadCardAccess {
  card(entryId: string): UploadCardState | undefined;
  patch(entryId: string, fields: Partial<UploadCardState>): void;
  remove(entryId: string): void;
}

export interface CardUploadDeps extends UploadCardAccess, UploadStageDeps {
  saveMarkers(noteId: string, userId: string, markers: RecordingMarker[]): Promise<void>;
  autoLinkNote(noteId: string, at: Date): Promise<void>;
}

const STEP_FIELDS: Record<UploadStep, Partial<UploadCardState>> = {
  sizing: { progressLabel: "Preparing upload…", progressFraction: 0 },
  uploading: { progressLabel: "Uploading audio…" },
  uploaded: { progressFraction: 1 },
  "creating-note": { progressLabel: "Creating note…" },
};

/** Runs the card's remaining stages; false when another run of the same recording is under way. */
export async function runUploadCard(entryId: string, deps: CardUploadDeps): Promise<boolean> {
  const result = await runQueuedUpload(entryId, {
    invoke: deps.invoke,
    userId: deps.userId,
    keepsLocalCopy: deps.keepsLocalCopy,
    linkNoteToEvent: deps.linkNoteToEvent,
    keptLocalCopy: deps.keptLocalCopy,
    missingFileText: "Recording file not found on disk.",
    onStep(step, size) {
      if (step === "uploading") console.debug(`[recording] uploading audio: ${formatFileSize(size)}`);
      deps.patch(entryId, STEP_FIELDS[step]);
    },
    onProgress(fraction) {
      deps.patch(entryId, {
        progressLabel: `Uploading audio… ${Math.round(fraction * 100)}%`,
        progressFraction: fraction,
      });
    },
    async afterNote(noteId, userId) {
      const card = deps.card(entryId);
      if (!card || card.markers.length === 0 || card.markersSaved) return;
      deps.patch(entryId, { progressLabel: "Saving markers…" });
      await deps.saveMarkers(noteId, userId, card.markers);
      deps.patch(entryId, { markersSaved: true });
    },
    autoLink: (noteId) => deps.autoLinkNote(noteId, new Date()),
    describeFailure: (error) => ({ message: classifyUploadError(error, "recording-upload") }),
  });
  if (result.outcome === "busy") return false;
  if (result.outcome === "finished") {
    deps.remove(entryId);
    return true;
  }
  deps.patch(entryId, { status: "error", errorMessage: result.message, progressFraction: 0 });
  return true;
}
