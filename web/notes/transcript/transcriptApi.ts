// What the transcript and player read and write: the signed addresses of a
// note's recordings and marker images, the user's voice profiles and the
// naming of a speaker (through the backend function "speakers"), and the keys
// these reads are kept under in the server state's cache.
import { functionRequest } from "../../shell/authorisedRequest";
import { getBackendClient } from "../../shell/backendClient";
import type { Marker, SpeakerLabels } from "./transcript";

export interface AudioFileRow {
  id: string;
  storage_path: string | null;
  audio_deleted: boolean;
  duration_sec: number | null;
  source: string | null;
}

export interface VoiceProfile {
  id: string;
  display_name: string;
  match_count: number;
}

export const transcriptKeys = {
  all: ["transcript"] as const,
  /** A note's playable recordings, for the recordings it names now. */
  audio: (noteId: string, recordings: string) => [...transcriptKeys.all, "audio", noteId, recordings] as const,
  voiceProfiles: () => [...transcriptKeys.all, "voice-profiles"] as const,
};

const SIGNED_SECONDS = 3600;
/** How long a marker image's signed address is used before it is made again: half its life. */
export const MARKER_ADDRESS_FRESH_MS = (SIGNED_SECONDS * 1000) / 2;

async function signedAddress(bucket: string, path: string): Promise<string> {
  const { data, error } = await getBackendClient().storage.from(bucket).createSignedUrl(path, SIGNED_SECONDS);
  if (!data?.signedUrl) throw new Error(error?.message || "Could not create audio playback URL.");
  return data.signedUrl;
}

/** A signed address of a stored recording; the audio element streams it with byte ranges. */
export const signedAudioAddress = (path: string) => signedAddress("audio", path);

/** The audio records of the ids, in no particular order; none when they cannot be read. */
export async function readAudioFiles(ids: readonly string[]): Promise<AudioFileRow[]> {
  const { data } = await getBackendClient()
    .from("audio_files")
    .select("*")
    .in("id", [...ids]);
  return (data ?? []) as AudioFileRow[];
}

/** Signed addresses of the markers' images (null where there is none or it cannot be made), all at once. */
export async function resolveMarkerImages(markers: readonly Omit<Marker, "image_url">[]): Promise<Marker[]> {
  return Promise.all(
    markers.map(async (marker) => {
      if (marker.type !== "image" || !marker.image_storage_path) return { ...marker, image_url: null };
      try {
        return { ...marker, image_url: await signedAddress("marker-images", marker.image_storage_path) };
      } catch {
        return { ...marker, image_url: null };
      }
    }),
  );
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
