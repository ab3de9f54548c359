// The user's voice profiles and the naming of a speaker, through the backend
// function "speakers".
import { functionRequest } from "../../shell/authorisedRequest";
import { getBackendClient } from "../../shell/backendClient";
import type { SpeakerLabels } from "./transcript";

export interface VoiceProfile {
  id: string;
  display_name: string;
  match_count: number;
}

/** The profiles, or none on any failure. */
export async function loadVoiceProfiles(): Promise<VoiceProfile[]> {
  try {
    const response = await functionRequest("speakers", "keyAndBearer", { method: "GET" });
    if (!response?.ok) return [];
    const body: unknown = await response.json();
    return Array.isArray(body) ? (body as VoiceProfile[]) : [];
  } catch {
    return [];
  }
}

/** Stores the note's speaker names; for a whole speaker the backend also learns the name. Failures are not reported. */
export async function saveSpeakerNames(
  noteId: string,
  labels: SpeakerLabels,
  named: { rawLabel: string; name: string } | null,
) {
  const client = getBackendClient();
  await Promise.all([
    client
      .from("notes")
      .update({ speaker_labels: labels })
      .eq("id", noteId)
      .then(
        () => undefined,
        () => undefined,
      ),
    named
      ? client.functions
          .invoke("speakers", { body: { note_id: noteId, raw_label: named.rawLabel, display_name: named.name } })
          .then(
            () => undefined,
            () => undefined,
          )
      : undefined,
  ]);
}
