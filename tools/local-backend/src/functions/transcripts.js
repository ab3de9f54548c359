// Transcripts as notes store them: the plain text ("transcript") and the
// structured form ("transcript_json": { utterances: [{ speaker, start, text }] }),
// with the user's speaker names ("speaker_labels": the raw label, or the raw
// label, "__" and the utterance's position, to a name).

/** The utterances of a stored structured transcript, or null when it has none. */
function utterancesOf(transcriptJson) {
  const value = transcriptJson;
  if (!value || typeof value !== "object" || Array.isArray(value) || !Array.isArray(value.utterances)) return null;
  return value.utterances;
}

/** Segments as a test script gives them, checked: [{ speaker, start, text }]; throws a message when they are not. */
export function checkedSegments(value) {
  if (!Array.isArray(value)) throw new Error("transcript must be a list of segments");
  return value.map((segment, i) => {
    const { speaker = "", start, text } = segment ?? {};
    if (
      typeof speaker !== "string" ||
      typeof text !== "string" ||
      typeof start !== "number" ||
      !Number.isFinite(start) ||
      start < 0
    ) {
      throw new Error(`segment ${i} needs a speaker (text), a start (seconds, at least 0) and a text`);
    }
    return { speaker, start, text };
  });
}

/** The plain text of utterances: one line per utterance, "speaker: text". */
function plainText(utterances) {
  return utterances.map((u) => (u.speaker ? `${u.speaker}: ${u.text}` : u.text)).join("\n");
}

/** The columns a recognised transcript writes. */
export function transcriptColumns(segments) {
  if (segments.length === 0) return { transcript: null, transcript_json: null };
  return { transcript: plainText(segments), transcript_json: { utterances: segments } };
}

const isPlainObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

/** The name the user gave an utterance, or null when it shows its raw label. */
function givenName(labels, utterance, index) {
  const names = isPlainObject(labels) ? labels : {};
  const own = names[`${utterance.speaker}__${index}`];
  if (typeof own === "string") return own;
  const speaker = names[utterance.speaker];
  return typeof speaker === "string" ? speaker : null;
}

/**
 * One transcript of several notes in order: parts [{ transcript,
 * transcript_json, speaker_labels, offset }], where offset is the seconds of
 * audio before that note. Utterance times move by their note's offset, and
 * each utterance keeps the name it showed (as a name of that one utterance).
 * The structured form stands only when every note with a transcript has one.
 */
export function mergedTranscript(parts) {
  const hasText = (p) => typeof p.transcript === "string" && p.transcript.trim() !== "";
  const withText = parts.filter((p) => hasText(p) || utterancesOf(p.transcript_json)?.length);
  const texts = withText.map((p) => (hasText(p) ? p.transcript : plainText(utterancesOf(p.transcript_json))));
  const structured = withText.every((p) => utterancesOf(p.transcript_json) !== null);
  const utterances = [];
  const speakerLabels = {};
  if (structured) {
    for (const part of withText) {
      utterancesOf(part.transcript_json).forEach((u, index) => {
        const name = givenName(part.speaker_labels, u, index);
        if (name !== null) speakerLabels[`${u.speaker}__${utterances.length}`] = name;
        utterances.push({ ...u, start: (Number(u.start) || 0) + part.offset });
      });
    }
  }
  return {
    transcript: texts.length ? texts.join("\n\n") : null,
    transcript_json: structured && utterances.length ? { utterances } : null,
    speaker_labels: speakerLabels,
  };
}
