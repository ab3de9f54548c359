// What the recording feature asks of the backend: the note made from an
// uploaded recording, and the markers taken while recording, saved once that
// note exists.
import { functionFailure } from "../common/server/functionFailure";
import { noteSeconds } from "../common/text/formats";
import { getBackendClient } from "../shell/backendClient";
import { imageExtension } from "./markers";
import type { RecordingMarker } from "./types";
import type { CreateNoteFromUploadRequest } from "./upload/types";

export { signedInUserId } from "../shell/backendClient";

/** Returns the new note's id; a failure is thrown with the backend's own words when it gave some. */
export async function createNoteFromUpload(request: CreateNoteFromUploadRequest): Promise<string> {
  const body = {
    storagePath: request.storagePath,
    source: "mic",
    durationSec: noteSeconds(request.durationSec),
    fileSizeBytes: request.fileSizeBytes,
    mimeType: "audio/ogg",
    recordedAt: request.recordedAt,
  };
  const { data, error } = await getBackendClient().functions.invoke<{ noteId?: unknown }>("create-note-from-upload", {
    body,
  });
  if (error) throw await functionFailure(error);
  const noteId = data?.noteId;
  if (typeof noteId !== "string" || noteId === "") throw new Error("No noteId returned from server");
  return noteId;
}

async function storeImage(noteId: string, userId: string, marker: RecordingMarker): Promise<string | null> {
  if (marker.type !== "image" || !marker.imageBlob) return null;
  const mime = marker.imageBlob.type;
  const path = [userId, noteId, `${marker.id}.${imageExtension(mime)}`].join("/");
  try {
    const { error } = await getBackendClient()
      .storage.from("marker-images")
      .upload(path, marker.imageBlob, { contentType: mime, upsert: false });
    return error ? null : path;
  } catch {
    return null;
  }
}

/** The marker stage: images first (all at once), then one insert of every row. Never throws. */
export async function saveRecordingMarkers(noteId: string, userId: string, markers: RecordingMarker[]): Promise<void> {
  const paths = await Promise.all(markers.map((marker) => storeImage(noteId, userId, marker)));
  const rows = markers.map((marker, i) => ({
    id: marker.id,
    note_id: noteId,
    user_id: userId,
    timestamp_sec: marker.timestampSec,
    type: marker.type,
    label: marker.label,
    image_storage_path: paths[i],
    color: marker.color,
  }));
  try {
    const { error } = await getBackendClient().from("recording_markers").insert(rows);
    if (error) console.error("Failed to save markers:", error);
  } catch (error) {
    console.error("Failed to save markers:", error);
  }
}
