// Plays one recording: play and pause, a seek bar, the position and length,
// the speed, 15-second skips and mute.
import { Pause, Play, RotateCcw, RotateCw, Volume2, VolumeX } from "lucide-react";
import { type PointerEvent, type RefObject, useEffect, useRef, useState } from "react";
import { formatDuration } from "../../common/text/formats";
import { IconButton } from "../../common/ui/IconButton";
import { useLatest } from "../../common/ui/useLatest";
import { positionAt } from "./seekPosition";

export interface AudioPlayerProps {
  src: string | null;
  audioRef?: RefObject<HTMLAudioElement | null>;
  durationSec?: number | null;
  onReady?: () => void;
}

const SPEEDS = [0.5, 0.75, 1, 1.25, 1.5, 2];
const SKIP_SECONDS = 15;
// Seeking this far makes the element find the end of a stream that states no length.
const FAR_END = 10_000_000_000;

const knownLength = (value: number | null | undefined): number =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;

/** @internal */
export function nextSpeed(rate: number): number {
  const at = SPEEDS.indexOf(rate);
  return SPEEDS[(at + 1) % SPEEDS.length];
}

// A position set before the element has its metadata stalls WebKitGTK's
// playback there; it is set once they are in.
function whenSeekable(audio: HTMLAudioElement, act: () => void) {
  if (audio.readyState >= HTMLMediaElement.HAVE_METADATA) act();
  else audio.addEventListener("loadedmetadata", act, { once: true });
}

function startPlayback(audio: HTMLAudioElement) {
  audio.play().catch((error: unknown) => console.error("[note] playback failed:", error));
}

// WebKitGTK's media stack holds the first start of an element that loaded and
// then sat paused for about as long as it sat there before the position moves
// (a resumed or sought element plays at once). So each recording is started
// silently as soon as it can play and paused back where it was once the
// position moves: the user's Play is then a resume. The running warm-ups, by
// element, with what ends each: playing on from where it started, or paused.
const warmUps = new WeakMap<HTMLAudioElement, (playOn: boolean) => void>();

/** Ends the element's warm-up, if one runs; it plays on only with `playOn`. */
function endWarmUp(audio: HTMLAudioElement, playOn: boolean) {
  warmUps.get(audio)?.(playOn);
}

/** Plays the element from `seconds` on. */
export function playFrom(audio: HTMLAudioElement, seconds: number) {
  endWarmUp(audio, true);
  whenSeekable(audio, () => {
    audio.currentTime = seconds;
    startPlayback(audio);
  });
}

export function AudioPlayer({ src, audioRef, durationSec, onReady }: AudioPlayerProps) {
  const ownRef = useRef<HTMLAudioElement | null>(null);
  const ref = audioRef ?? ownRef;
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  // The element's own length once it knows one; until then the length the caller gave.
  const [elementLength, setLength] = useState(0);
  const given = knownLength(durationSec);
  const length = elementLength > 0 ? elementLength : given;
  const [rate, setRate] = useState(1);
  const [muted, setMuted] = useState(false);
  const ready = useLatest(onReady);
  const readyFor = useRef<string | null>(null);
  const lengthRef = useLatest(length);
  const givenRef = useLatest(given);
  const bar = useRef<HTMLDivElement>(null);
  // Where a drag on the bar has got to, while one runs.
  const dragAt = useRef<number | null>(null);

  // onReady once per source, the first time a length is known.
  useEffect(() => {
    if (src && length > 0 && readyFor.current !== src) {
      readyFor.current = src;
      ready.current?.();
    }
  }, [src, length, ready]);

  // The search for a stream's end under way: ending it restores the muted
  // state and, unless playback took over, goes back to the start.
  const probe = useRef<{ end: (seekBack: boolean) => void } | null>(null);

  useEffect(() => {
    const audio = ref.current;
    if (!audio || !src) return;
    let probed = false;
    let warmed = false;
    const showState = () => {
      setPlaying(!audio.paused);
      setMuted(audio.muted);
      setPosition(audio.currentTime);
    };
    const warmUp = () => {
      const untouched = audio.paused && audio.played.length === 0 && !probe.current;
      if (warmed || !untouched || lengthRef.current === 0) return;
      warmed = true;
      const from = audio.currentTime;
      const wasMuted = audio.muted;
      const moved = () => {
        if (audio.currentTime > from) endWarmUp(audio, false);
      };
      warmUps.set(audio, (playOn) => {
        warmUps.delete(audio);
        audio.removeEventListener("timeupdate", moved);
        if (!playOn && !audio.paused) audio.pause();
        if (audio.currentTime !== from) audio.currentTime = from;
        audio.muted = wasMuted;
        showState();
      });
      audio.addEventListener("timeupdate", moved);
      audio.muted = true;
      // Refused (no sound device, say): the user's Play is a first start as before.
      audio.play().catch(() => endWarmUp(audio, false));
    };
    const endProbe = (seekBack = true) => {
      const running = probe.current;
      probe.current = null;
      running?.end(seekBack);
    };
    // A length short of the given one is a guess made while loading (a stream
    // whose end the media stack has not found grows with playback): the
    // recording's own length stands.
    const take = (value: number) => {
      if (value > 0 && value >= givenRef.current) setLength(value);
    };
    const onMetadata = () => {
      const value = knownLength(audio.duration);
      if (value > 0) return take(value);
      // A stream that states no length (the Ogg made in memory) is played to
      // its end once, muted, to learn it; unless a length is known already.
      if (probed || lengthRef.current > 0) return;
      probed = true;
      const wasMuted = audio.muted;
      probe.current = {
        end: (seekBack) => {
          if (seekBack) audio.currentTime = 0;
          audio.muted = wasMuted;
        },
      };
      audio.muted = true;
      audio.currentTime = FAR_END;
    };
    const onDurationChange = () => {
      const value = knownLength(audio.duration);
      if (value === 0) return;
      take(value);
      endProbe();
    };
    // A seek to the far end that found no length gives up the search.
    const onSeeked = () => {
      if (probe.current && knownLength(audio.duration) === 0) endProbe();
    };
    // Whatever started or stopped the element (a new load aborts a play, say),
    // the button follows it, except during the warm-up.
    const showPlaying = () => setPlaying(!audio.paused && !warmUps.has(audio));
    const onTime = () => {
      if (probe.current || warmUps.has(audio)) return;
      setPosition(audio.currentTime);
      showPlaying();
    };
    const onPlayState = () => {
      if (warmUps.has(audio)) return;
      // Playback started meanwhile (a jump to a time): it is never muted by the search.
      if (!audio.paused) endProbe(false);
      setPlaying(!audio.paused);
    };
    // The last position reported before the end can lie a fraction short of
    // the length shown (a stored length rounded up): the end shows the length.
    const onEnded = () => {
      onPlayState();
      if (!probe.current && !warmUps.has(audio) && lengthRef.current > 0) setPosition(lengthRef.current);
    };
    const onVolume = () => {
      if (!probe.current && !warmUps.has(audio)) setMuted(audio.muted);
    };
    const events: [string, () => void][] = [
      ["loadedmetadata", onMetadata],
      ["durationchange", onDurationChange],
      ["seeked", onSeeked],
      ["timeupdate", onTime],
      ["play", onPlayState],
      ["pause", onPlayState],
      ["ended", onEnded],
      ["volumechange", onVolume],
      ["canplay", warmUp],
    ];
    for (const [name, handler] of events) audio.addEventListener(name, handler);
    if (audio.readyState >= HTMLMediaElement.HAVE_METADATA) onMetadata();
    if (audio.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA) warmUp();
    return () => {
      for (const [name, handler] of events) audio.removeEventListener(name, handler);
      probe.current = null;
      endWarmUp(audio, false);
    };
  }, [ref, src, lengthRef, givenRef]);

  if (!src) return <div className="audio-player-empty">No audio available</div>;

  const toggle = () => {
    const audio = ref.current;
    if (!audio) return;
    // Playback from the start, not from where the search for the end got to.
    const running = probe.current;
    probe.current = null;
    running?.end(true);
    if (warmUps.has(audio)) endWarmUp(audio, true);
    else if (audio.paused) startPlayback(audio);
    else audio.pause();
  };
  const seek = (to: number) => {
    const audio = ref.current;
    if (audio) endWarmUp(audio, false);
    if (audio) whenSeekable(audio, () => (audio.currentTime = to));
    setPosition(to);
  };
  // A press on the bar plays from where it lands between the bar's ends (a
  // range control's own mapping leaves out half its thumb at either end);
  // a drag shows its place as it goes and seeks where it is let go.
  const pressedAt = (e: PointerEvent) => {
    const el = bar.current;
    if (!el || lengthRef.current <= 0) return null;
    const box = el.getBoundingClientRect();
    return positionAt(e.clientX, { left: box.left + el.clientLeft, width: el.clientWidth }, lengthRef.current);
  };
  const onBarDown = (e: PointerEvent<HTMLDivElement>) => {
    const to = e.button === 0 ? pressedAt(e) : null;
    if (to === null) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    dragAt.current = to;
    seek(to);
  };
  const onBarMove = (e: PointerEvent<HTMLDivElement>) => {
    if (dragAt.current === null) return;
    const to = pressedAt(e);
    if (to === null) return;
    dragAt.current = to;
    setPosition(to);
  };
  const onBarUp = () => {
    const to = dragAt.current;
    dragAt.current = null;
    if (to !== null) seek(to);
  };
  const skip = (by: number) => {
    const audio = ref.current;
    if (!audio) return;
    seek(Math.min(Math.max(audio.currentTime + by, 0), lengthRef.current));
  };
  const changeSpeed = () => {
    const next = nextSpeed(rate);
    setRate(next);
    if (ref.current) ref.current.playbackRate = next;
  };
  const toggleMute = () => {
    const audio = ref.current;
    if (!audio) return;
    audio.muted = !audio.muted;
    setMuted(audio.muted);
  };
  const fraction = length > 0 ? Math.min(position / length, 1) : 0;

  return (
    <div className="audio-player">
      {/* With "auto" WebKitGTK buffers an addressed recording to disk and its Ogg
          demuxer reads the length from the last page; with "metadata" it works on
          the stream as it arrives, finds no length and cannot seek past what has
          played. */}
      <audio ref={ref} src={src} preload="auto" />
      <IconButton className="audio-play" label={playing ? "Pause" : "Play"} onClick={toggle}>
        {playing ? <Pause size={18} /> : <Play size={18} />}
      </IconButton>
      <div className="audio-main">
        <div
          className="audio-progress"
          ref={bar}
          onPointerDown={onBarDown}
          onPointerMove={onBarMove}
          onPointerUp={onBarUp}
          onPointerCancel={onBarUp}
        >
          <div className="audio-progress-fill" style={{ width: `${fraction * 100}%` }} />
          <input
            type="range"
            className="audio-seek"
            aria-label="Seek"
            min={0}
            max={length > 0 ? length : 100}
            step={0.1}
            value={Math.min(position, length > 0 ? length : 100)}
            onChange={(e) => seek(Number(e.target.value))}
          />
        </div>
        <div className="audio-row">
          <span className="audio-time" data-testid="audio-time">
            {formatDuration(position)} / {formatDuration(length)}
          </span>
          <div className="audio-buttons">
            <button
              type="button"
              className={`audio-speed${rate !== 1 ? " active" : ""}`}
              title="Playback speed"
              onClick={changeSpeed}
            >
              {rate}x
            </button>
            <IconButton className="icon-button" label="Rewind 15s" onClick={() => skip(-SKIP_SECONDS)}>
              <RotateCcw size={16} />
            </IconButton>
            <IconButton className="icon-button" label="Forward 15s" onClick={() => skip(SKIP_SECONDS)}>
              <RotateCw size={16} />
            </IconButton>
            <IconButton className="icon-button" label={muted ? "Unmute" : "Mute"} onClick={toggleMute}>
              {muted ? <VolumeX size={16} /> : <Volume2 size={16} />}
            </IconButton>
          </div>
        </div>
      </div>
    </div>
  );
}
