// Starts the backend's processing of a note (transcription and summaries),
// or, with force, its retranscription.
import { type Result, settle } from "../../common/server/result";
import { functionRequest } from "../../shell/authorisedRequest";

export function processNote(noteId: string, force = false): Promise<Result<null>> {
  return settle(async () => {
    const body: { noteId: string; force_retranscribe?: true } = { noteId };
    if (force) body.force_retranscribe = true;
    const response = await functionRequest("process-note", "keyAndBearer", { method: "POST", body });
    if (!response) throw new Error("Not authenticated");
    if (response.ok) return null;
    let reported: unknown;
    try {
      reported = await response.json();
    } catch {
      throw new Error(response.statusText);
    }
    const error = (reported as { error?: unknown } | null)?.error;
    throw new Error(typeof error === "string" && error ? error : `process-note failed (${response.status})`);
  });
}
