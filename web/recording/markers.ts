// Markers taken while recording, and their saving once the note exists.
import { getBackendClient } from "../shell/backendClient";
import type { RecordingMarker } from "./types";

/**
 * The file extension of a marker image of this type.
 * @internal
 */
export function imageExtension(mimeType: string): string {
  if (mimeType.includes("png")) return "png";
  if (mimeType.includes("webp")) return "webp";
  if (mimeType.includes("heic")) return "heic";
  return "jpg";
}

export function newTagMarker(elapsed: number): RecordingMarker {
  return {
    id: crypto.randomUUID(),
    timestampSec: elapsed,
    type: "tag",
    label: "Highlight",
    imageBlob: null,
    imagePreviewUrl: null,
    color: null,
  };
}

export function newImageMarker(elapsed: number, image: Blob): RecordingMarker {
  return {
    id: crypto.randomUUID(),
    timestampSec: elapsed,
    type: "image",
    label: null,
    imageBlob: image,
    imagePreviewUrl: URL.createObjectURL(image),
    color: null,
  };
}

export function revokePreviews(markers: RecordingMarker[]): void {
  for (const marker of markers) if (marker.imagePreviewUrl) URL.revokeObjectURL(marker.imagePreviewUrl);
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
