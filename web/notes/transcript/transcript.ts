// The structured transcript, speaker names and the rows of the Capture tab,
// as pure functions of the note's columns.
import { formatTimestamp } from "../../common/text/formats";

export interface Utterance {
  speaker: string;
  start: number;
  text: string;
}

export interface StructuredTranscript {
  utterances: Utterance[];
}

export type SpeakerLabels = Record<string, string>;

export interface Marker {
  id: string;
  timestamp_sec: number;
  type: "image" | "tag";
  label: string | null;
  color: string | null;
  image_storage_path: string | null;
  /** A signed address of the marker's image, or null. */
  image_url: string | null;
}

export const DEFAULT_MARKER_COLOR = "#F87171";

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The transcript_json column read as a structured transcript, or null when it is not one. */
export function parseTranscript(value: unknown): StructuredTranscript | null {
  if (!isPlainObject(value) || !Array.isArray(value.utterances)) return null;
  return {
    utterances: value.utterances.map((u: unknown) => {
      const o = isPlainObject(u) ? u : {};
      return {
        speaker: typeof o.speaker === "string" ? o.speaker : String(o.speaker ?? ""),
        start: typeof o.start === "number" && Number.isFinite(o.start) ? o.start : 0,
        text: typeof o.text === "string" ? o.text : "",
      };
    }),
  };
}

/** The speaker_labels column: text to text; anything that is not a plain object counts as empty. */
export function parseSpeakerLabels(value: unknown): SpeakerLabels {
  if (!isPlainObject(value)) return {};
  const labels: SpeakerLabels = {};
  for (const [key, name] of Object.entries(value)) if (typeof name === "string") labels[key] = name;
  return labels;
}

const utteranceKey = (speaker: string, index: number) => `${speaker}__${index}`;

/** The utterance's own name, else its speaker's, else the raw label. */
export function speakerName(labels: SpeakerLabels, utterance: Utterance, index: number): string {
  return labels[utteranceKey(utterance.speaker, index)] ?? labels[utterance.speaker] ?? utterance.speaker;
}

/** Every resolved name once, in order of first appearance. */
export function allSpeakerNames(labels: SpeakerLabels, utterances: readonly Utterance[]): string[] {
  return [...new Set(utterances.map((u, i) => speakerName(labels, u, i)))];
}

export interface RenameTarget {
  rawLabel: string;
  index: number;
  currentName: string;
}

/** The speaker names after naming one utterance, or every utterance of its speaker. */
export function renameSpeaker(labels: SpeakerLabels, target: RenameTarget, name: string, all: boolean): SpeakerLabels {
  const next = { ...labels };
  if (all) {
    const prefix = `${target.rawLabel}__`;
    for (const key of Object.keys(next)) if (key.startsWith(prefix)) delete next[key];
    next[target.rawLabel] = name;
  } else {
    next[utteranceKey(target.rawLabel, target.index)] = name;
  }
  return next;
}

export type TranscriptRow =
  | { kind: "marker"; marker: Marker }
  | { kind: "utterance"; index: number; utterance: Utterance };

/** Utterances in order, each marker placed before the first utterance that starts at or after it. */
export function transcriptRows(utterances: readonly Utterance[], markers: readonly Marker[]): TranscriptRow[] {
  const sorted = [...markers].sort((a, b) => a.timestamp_sec - b.timestamp_sec);
  const rows: TranscriptRow[] = [];
  let next = 0;
  utterances.forEach((utterance, index) => {
    while (next < sorted.length && sorted[next].timestamp_sec <= utterance.start)
      rows.push({ kind: "marker", marker: sorted[next++] });
    rows.push({ kind: "utterance", index, utterance });
  });
  while (next < sorted.length) rows.push({ kind: "marker", marker: sorted[next++] });
  return rows;
}

/** The text "Copy transcript" writes, or null when there is nothing to copy. */
export function transcriptCopyText(
  plain: string | null,
  structured: StructuredTranscript | null,
  labels: SpeakerLabels,
): string | null {
  const utterances = structured?.utterances ?? [];
  if (utterances.length > 0) {
    return utterances
      .map((u, i) => {
        const name = speakerName(labels, u, i);
        return name ? `[${formatTimestamp(u.start)}] ${name}: ${u.text}` : `[${formatTimestamp(u.start)}] ${u.text}`;
      })
      .join("\n\n");
  }
  return plain || null;
}
