// The "Capture" tab: the note's audio, the markers set while recording, and
// the transcript with its speakers.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { AlertTriangle, Check, Copy } from "lucide-react";
import { type ReactNode, useCallback, useMemo, useRef, useState } from "react";
import { formatTimestamp } from "../../common/text/formats";
import { useTimedMark } from "../../common/ui/useTimedMark";
import { AudioPlayer, playFrom } from "./AudioPlayer";
import type { NoteAudio, NoteAudioSource } from "./noteAudio";
import { SpeakerRenameDialog } from "./SpeakerRenameDialog";
import { jumpTarget } from "./segments";
import { MarkerIcon, TranscriptRows } from "./TranscriptRows";
import {
  allSpeakerNames,
  type Marker,
  parseSpeakerLabels,
  parseTranscript,
  type RenameTarget,
  renameSpeaker,
  speakerName,
  transcriptCopyText,
  transcriptRows,
} from "./transcript";
import { saveSpeakerNames, transcriptKeys } from "./transcriptApi";
import "./transcript.css";

interface CaptureNote extends NoteAudioSource {
  transcript: string | null;
  transcript_json: unknown;
  speaker_labels: unknown;
}

export interface CaptureViewProps {
  /** Speaker names are taken from the note when the view is made: render one per note (key it by the note's id). */
  note: CaptureNote;
  markers: readonly Marker[];
  audio: NoteAudio;
  /** Shown in place of the transcript while the note has no transcript text. */
  placeholder: ReactNode;
}

const COPIED_MS = 1600;

export function CaptureView({ note, markers, audio, placeholder }: CaptureViewProps) {
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const [labels, setLabels] = useState(() => parseSpeakerLabels(note.speaker_labels));
  const [renaming, setRenaming] = useState<RenameTarget | null>(null);
  const [segmentIndex, setSegmentIndex] = useState(0);
  const pendingJump = useRef<number | null>(null);
  const [copied, showCopied] = useTimedMark(COPIED_MS);
  const client = useQueryClient();
  // A name given to a whole speaker is learned by the backend: the profiles offered next are read again.
  const saveNames = useMutation({
    mutationFn: (names: Parameters<typeof saveSpeakerNames>) => saveSpeakerNames(...names),
    onSettled: (_done, _error, [, , named]) =>
      named ? client.invalidateQueries({ queryKey: transcriptKeys.voiceProfiles() }) : undefined,
  });
  const markCopied = useCallback(() => showCopied(true), [showCopied]);

  const structured = useMemo(() => parseTranscript(note.transcript_json), [note.transcript_json]);
  const utterances = useMemo(() => structured?.utterances ?? [], [structured]);
  const rows = useMemo(() => transcriptRows(utterances, markers), [utterances, markers]);
  const names = useMemo(() => utterances.map((u, i) => speakerName(labels, u, i)), [utterances, labels]);
  const sortedMarkers = useMemo(() => [...markers].sort((a, b) => a.timestamp_sec - b.timestamp_sec), [markers]);

  const { segments } = audio;
  const merged = segments.length >= 2;
  const mainDeleted = Boolean(note.audio_files?.audio_deleted);
  const playable = (Boolean(audio.mainUrl) && !mainDeleted) || merged;
  const current = merged ? segments[Math.min(segmentIndex, segments.length - 1)] : null;

  const play = (element: HTMLAudioElement | null, at: number) => {
    if (element) playFrom(element, at);
  };

  const jump = useCallback(
    (seconds: number) => {
      if (!merged) return play(audioRef.current, seconds);
      const target = jumpTarget(segments, seconds);
      if (target.index === segmentIndex) return play(audioRef.current, target.local);
      pendingJump.current = target.local;
      setSegmentIndex(target.index);
    },
    [merged, segments, segmentIndex],
  );

  const onSegmentReady = useCallback(() => {
    const at = pendingJump.current;
    if (at === null) return;
    pendingJump.current = null;
    play(audioRef.current, at);
  }, []);

  const chooseSegment = (index: number) => {
    pendingJump.current = null;
    setSegmentIndex(index);
  };

  const openRename = useCallback(
    (index: number) => setRenaming({ rawLabel: utterances[index].speaker, index, currentName: names[index] }),
    [utterances, names],
  );

  const saveName = (name: string, all: boolean) => {
    if (!renaming) return;
    const next = renameSpeaker(labels, renaming, name, all);
    setLabels(next);
    setRenaming(null);
    saveNames.mutate([note.id, next, all ? { rawLabel: renaming.rawLabel, name } : null]);
  };

  const copy = () => {
    const text = transcriptCopyText(note.transcript, structured, labels);
    if (text === null) return;
    navigator.clipboard.writeText(text).then(markCopied, () => undefined);
  };

  let audioArea: ReactNode = null;
  if (merged && current) {
    audioArea = (
      <div className="capture-segments">
        <p className="capture-merged">Merged from {segments.length} recordings</p>
        <div className="segment-buttons">
          {segments.map((s, i) => (
            <button
              type="button"
              key={s.id}
              title={s.label}
              className={`segment-button${s === current ? " active" : ""}`}
              onClick={() => chooseSegment(i)}
            >
              {i + 1}
            </button>
          ))}
        </div>
        <AudioPlayer
          key={current.id}
          src={current.url}
          audioRef={audioRef}
          durationSec={current.durationSec}
          onReady={onSegmentReady}
        />
      </div>
    );
  } else if (mainDeleted) {
    audioArea = <p className="capture-notice">Audio file has been deleted</p>;
  } else if (audio.mainUrl) {
    audioArea = (
      <AudioPlayer
        key={audio.mainUrl}
        src={audio.mainUrl}
        audioRef={audioRef}
        durationSec={note.audio_files?.duration_sec}
      />
    );
  } else if (audio.message) {
    audioArea = (
      <p className="capture-notice warning">
        <AlertTriangle size={16} aria-hidden /> {audio.message}
      </p>
    );
  }

  return (
    <div className="capture-view">
      {audioArea}
      {sortedMarkers.length > 0 && (
        <div className="marker-strip">
          {sortedMarkers.map((m) => (
            <button type="button" key={m.id} className="marker-chip" onClick={() => jump(m.timestamp_sec)}>
              <MarkerIcon marker={m} />
              <span>{formatTimestamp(Math.round(m.timestamp_sec))}</span>
              {m.label && <span className="marker-chip-label">{m.label}</span>}
            </button>
          ))}
        </div>
      )}
      {note.transcript ? (
        <section className="transcript-section" aria-label="Transcript">
          <div className="transcript-head">
            <h2>Transcript</h2>
            <button type="button" className="button secondary small" title="Copy transcript" onClick={copy}>
              {copied ? <Check size={14} /> : <Copy size={14} />} {copied ? "Copied" : "Copy transcript"}
            </button>
          </div>
          {utterances.length > 0 ? (
            <TranscriptRows rows={rows} names={names} playable={playable} onJump={jump} onRename={openRename} />
          ) : (
            <p className="transcript-plain">{note.transcript}</p>
          )}
        </section>
      ) : (
        placeholder
      )}
      {renaming && (
        <SpeakerRenameDialog
          currentName={renaming.currentName}
          allNames={allSpeakerNames(labels, utterances)}
          onSave={saveName}
          onClose={() => setRenaming(null)}
        />
      )}
    </div>
  );
}
