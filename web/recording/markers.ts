// Markers taken while recording; ./recordingApi.ts saves them once the note exists.
import type { RecordingMarker } from "./types";

/** The file extension of a marker image of this type. */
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
