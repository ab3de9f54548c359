// Asks the backend to turn an uploaded audio object into a note.

import { functionFailure } from "../../common/server/functionFailure";
import { noteSeconds } from "../../common/text/formats";
import { getBackendClient } from "../../shell/backendClient";
import type { CreateNoteFromUploadRequest } from "./types";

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
