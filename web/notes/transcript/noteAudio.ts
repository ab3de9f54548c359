// The playable addresses of a note's recordings: a signed address of the
// stored object (the audio element streams it with byte ranges), or, for a
// device recording, a local address of the Ogg stream made from its packets.
import { useEffect, useState } from "react";
import { useLatest } from "../../common/ui/useLatest";
import { getBackendClient } from "../../shell/backendClient";
import { asrToOggBlob } from "./asrToOgg";
import { type AudioSegment, deviceAudioPath } from "./segments";
import type { Marker } from "./transcript";

export interface AudioFileRow {
  id: string;
  storage_path: string | null;
  audio_deleted: boolean;
  duration_sec: number | null;
  source: string | null;
}

/** What the Capture tab needs of a note to choose its audio. */
export interface NoteAudioSource {
  id: string;
  audio_file_ids: string[] | null;
  audio_files: AudioFileRow | null;
}

const SIGNED_SECONDS = 3600;
const DEVICE_SOURCE = "ble";

async function signedAddress(bucket: string, path: string): Promise<string> {
  const { data, error } = await getBackendClient().storage.from(bucket).createSignedUrl(path, SIGNED_SECONDS);
  if (!data?.signedUrl) throw new Error(error?.message || "Could not create audio playback URL.");
  return data.signedUrl;
}

/** A playable address of one audio row; local addresses made for device audio are handed to keep. */
async function playableAddress(
  row: AudioFileRow & { storage_path: string },
  keep: (localUrl: string) => void,
): Promise<string> {
  const device = row.source === DEVICE_SOURCE;
  const url = await signedAddress("audio", device ? deviceAudioPath(row.storage_path) : row.storage_path);
  if (!device) return url;
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Could not download ASR audio (${response.status}).`);
  const local = URL.createObjectURL(asrToOggBlob(await response.arrayBuffer()));
  keep(local);
  return local;
}

export interface NoteAudio {
  /** The main recording's address, once resolved. */
  mainUrl: string | null;
  /** A merged note's recordings that could be prepared. */
  segments: AudioSegment[];
  /** Why audio could not be prepared, shown in place of the player. */
  message: string | null;
}

const NONE: NoteAudio = { mainUrl: null, segments: [], message: null };

async function resolveSegments(ids: string[], keep: (url: string) => void): Promise<NoteAudio> {
  const { data } = await getBackendClient().from("audio_files").select("*").in("id", ids);
  const byId = new Map(((data ?? []) as AudioFileRow[]).map((row) => [row.id, row]));
  const rows = ids
    .map((id) => byId.get(id))
    .filter((row): row is AudioFileRow & { storage_path: string } => Boolean(row?.storage_path) && !row?.audio_deleted);
  const resolved = await Promise.all(
    rows.map((row, i) =>
      playableAddress(row, keep).then(
        (url): AudioSegment => ({ id: row.id, label: `Recording ${i + 1}`, url, durationSec: row.duration_sec }),
        (error: unknown) => {
          console.error("[note] failed to resolve audio segment:", error);
          return null;
        },
      ),
    ),
  );
  const segments = resolved.filter((s): s is AudioSegment => s !== null);
  const message = segments.length < rows.length ? "Some device audio could not be prepared for playback." : null;
  return { mainUrl: null, segments, message };
}

async function resolveMain(row: AudioFileRow | null, keep: (url: string) => void): Promise<NoteAudio> {
  if (!row?.storage_path || row.audio_deleted) return NONE;
  try {
    return { ...NONE, mainUrl: await playableAddress({ ...row, storage_path: row.storage_path }, keep) };
  } catch (error) {
    console.error("[note] failed to resolve audio:", error);
    return { ...NONE, message: "Device audio could not be prepared for playback." };
  }
}

/** Resolves the note's audio whenever another note, or another recording of it, is shown; local addresses are released with it. */
export function useNoteAudio(note: NoteAudioSource | null): NoteAudio {
  const [audio, setAudio] = useState<{ key: string; value: NoteAudio } | null>(null);
  const latest = useLatest(note);
  const main = note?.audio_files ?? null;
  const ids = note?.audio_file_ids ?? [];
  const key = note
    ? JSON.stringify([note.id, ids.length > 1 ? ids : null, main?.id, main?.storage_path, main?.audio_deleted])
    : "";

  useEffect(() => {
    const current = latest.current;
    if (!current) return;
    let live = true;
    const local: string[] = [];
    const keep = (url: string) => (live ? local.push(url) : URL.revokeObjectURL(url));
    const ids = current.audio_file_ids ?? [];
    const resolving = ids.length > 1 ? resolveSegments(ids, keep) : resolveMain(current.audio_files, keep);
    resolving.then((value) => live && setAudio({ key, value }));
    return () => {
      live = false;
      for (const url of local) URL.revokeObjectURL(url);
    };
  }, [key, latest]);

  return audio && audio.key === key ? audio.value : NONE;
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
