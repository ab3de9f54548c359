// The playable addresses of a note's recordings: a signed address of the
// stored object (the audio element streams it with byte ranges), or, for a
// device recording, a local address of the Ogg stream made from its packets.
// What is resolved is kept in the server state's cache while the note is
// shown and never read again for the same recordings, since a new address
// would restart the player; a device stream's local address is released when
// the cache lets the entry go, as soon as no page shows it.
import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { asrToOggBlob } from "./asrToOgg";
import { type AudioSegment, deviceAudioPath } from "./segments";
import { type AudioFileRow, readAudioFiles, signedAudioAddress, transcriptKeys } from "./transcriptApi";

/** What the Capture tab needs of a note to choose its audio. */
export interface NoteAudioSource {
  id: string;
  audio_file_ids: string[] | null;
  audio_files: AudioFileRow | null;
}

const DEVICE_SOURCE = "ble";

/** A signed address, or the Ogg stream of a device recording, which gets a local address when shown. */
type Playable = string | Blob;

/** What can be played of one audio row. */
async function playable(row: AudioFileRow & { storage_path: string }): Promise<Playable> {
  const device = row.source === DEVICE_SOURCE;
  const url = await signedAudioAddress(device ? deviceAudioPath(row.storage_path) : row.storage_path);
  if (!device) return url;
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Could not download ASR audio (${response.status}).`);
  return asrToOggBlob(await response.arrayBuffer());
}

export interface NoteAudio {
  /** The main recording's address, once resolved. */
  mainUrl: string | null;
  /** A merged note's recordings that could be prepared. */
  segments: AudioSegment[];
  /** Why audio could not be prepared, shown in place of the player. */
  message: string | null;
}

interface ResolvedAudio {
  main: Playable | null;
  segments: (Omit<AudioSegment, "url"> & { source: Playable })[];
  message: string | null;
}

const NONE: NoteAudio = { mainUrl: null, segments: [], message: null };
const NOTHING: ResolvedAudio = { main: null, segments: [], message: null };

async function resolveSegments(ids: string[]): Promise<ResolvedAudio> {
  const byId = new Map((await readAudioFiles(ids)).map((row) => [row.id, row]));
  const rows = ids
    .map((id) => byId.get(id))
    .filter((row): row is AudioFileRow & { storage_path: string } => Boolean(row?.storage_path) && !row?.audio_deleted);
  const resolved = await Promise.all(
    rows.map((row, i) =>
      playable(row).then(
        (source) => ({ id: row.id, label: `Recording ${i + 1}`, source, durationSec: row.duration_sec }),
        (error: unknown) => {
          console.error("[note] failed to resolve audio segment:", error);
          return null;
        },
      ),
    ),
  );
  const segments = resolved.filter((s) => s !== null);
  const message = segments.length < rows.length ? "Some device audio could not be prepared for playback." : null;
  return { main: null, segments, message };
}

async function resolveMain(row: AudioFileRow | null): Promise<ResolvedAudio> {
  if (!row?.storage_path || row.audio_deleted) return NOTHING;
  try {
    return { ...NOTHING, main: await playable({ ...row, storage_path: row.storage_path }) };
  } catch (error) {
    console.error("[note] failed to resolve audio:", error);
    return { ...NOTHING, message: "Device audio could not be prepared for playback." };
  }
}

/** The local address of each device stream shown, made once per stream. */
const localAddresses = new WeakMap<Blob, string>();
const released = new WeakSet<QueryClient>();

function addressOf(source: Playable): string {
  if (typeof source === "string") return source;
  let url = localAddresses.get(source);
  if (!url) {
    url = URL.createObjectURL(source);
    localAddresses.set(source, url);
  }
  return url;
}

/** A note's device streams keep their local addresses for as long as the cache keeps their entry. */
function releaseWithTheirEntries(client: QueryClient) {
  if (released.has(client)) return;
  released.add(client);
  client.getQueryCache().subscribe((event) => {
    const [feature, kind] = event.query.queryKey;
    if (event.type !== "removed" || feature !== transcriptKeys.all[0] || kind !== "audio") return;
    const resolved = event.query.state.data as ResolvedAudio | undefined;
    for (const source of [resolved?.main, ...(resolved?.segments ?? []).map((s) => s.source)]) {
      if (!(source instanceof Blob)) continue;
      const url = localAddresses.get(source);
      if (url) URL.revokeObjectURL(url);
      localAddresses.delete(source);
    }
  });
}

/** Resolves the note's audio whenever another note, or another recording of it, is shown. */
export function useNoteAudio(note: NoteAudioSource | null): NoteAudio {
  const main = note?.audio_files ?? null;
  const ids = note?.audio_file_ids ?? [];
  const merged = ids.length > 1;
  const recordings = JSON.stringify([merged ? ids : null, main?.id, main?.storage_path, main?.audio_deleted]);
  const client = useQueryClient();
  releaseWithTheirEntries(client);
  const { data } = useQuery({
    queryKey: transcriptKeys.audio(note?.id ?? "", recordings),
    queryFn: () => (merged ? resolveSegments(ids) : resolveMain(main)),
    enabled: note !== null,
    staleTime: Number.POSITIVE_INFINITY,
    // A device recording's stream is let go with the page.
    gcTime: 0,
  });
  const shown = note !== null;
  return useMemo(
    () =>
      shown && data
        ? {
            mainUrl: data.main === null ? null : addressOf(data.main),
            segments: data.segments.map(({ source, ...segment }) => ({ ...segment, url: addressOf(source) })),
            message: data.message,
          }
        : NONE,
    [shown, data],
  );
}
