// The indicator window's pill: mirrors the main window's recording and sends
// its buttons' commands back. It has no recording state of its own.
import { ExternalLink, Pause, Play, Square } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { formatDuration } from "../common/text/formats";
import { type BridgeEvent, type IndicatorState, windowEvents } from "../shell/catalogue";
import { emit, isDesktopShell, listen, type Unlisten, windows } from "../shell/native";
import { anchorAfterPush, type ClockAnchor, clockSeconds } from "./indicatorClock";
import { INDICATOR_HEIGHT, INDICATOR_WIDE_WIDTH, INDICATOR_WIDTH, savePosition } from "./indicatorPosition";
import { pulseOpacity } from "./pulse";
import "./recording.css";
import { IconButton } from "../common/ui/IconButton";

const TICK_MS = 250;
const MOVE_SETTLE_MS = 200;

export function RecordingIndicatorWindow() {
  const [phase, setPhase] = useState<"recording" | "paused">("recording");
  const [shown, setShown] = useState(0);
  const [title, setTitle] = useState<string | null>(null);
  const [autoStop, setAutoStop] = useState<IndicatorState["autoStop"]>(null);
  const [now, setNow] = useState(() => Date.now());
  const [visible, setVisible] = useState(false);
  const [mountedAt] = useState(() => performance.now());
  const anchor = useRef<ClockAnchor>({ elapsed: 0, at: mountedAt, running: true });
  const paused = phase === "paused";

  useEffect(() => {
    const frame = requestAnimationFrame(() => setVisible(true));
    return () => cancelAnimationFrame(frame);
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let stop: Unlisten | null = null;
    let unmounted = false;
    void listen(windowEvents.indicatorState, (state) => {
      if (!state) return;
      const now = performance.now();
      setPhase(state.phase === "paused" ? "paused" : "recording");
      const push = { elapsed: Number(state.elapsed) || 0, running: state.phase !== "paused" };
      anchor.current = anchorAfterPush(anchor.current, push, now);
      setShown(clockSeconds(anchor.current, now));
      setTitle(typeof state.meetingTitle === "string" ? state.meetingTitle : null);
      setAutoStop(state.autoStop && Number.isFinite(state.autoStop.fireAt) ? state.autoStop : null);
      setNow(Date.now());
    }).then(
      (s) => (unmounted ? s() : (stop = s)),
      () => undefined,
    );
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);

  // The countdown runs on while paused.
  const ticking = !paused || autoStop !== null;
  useEffect(() => {
    if (!ticking) return;
    const timer = setInterval(() => {
      setShown(clockSeconds(anchor.current, performance.now()));
      setNow(Date.now());
    }, TICK_MS);
    return () => clearInterval(timer);
  }, [ticking]);

  const wide = Boolean(title && title.trim());
  useEffect(() => {
    if (!isDesktopShell()) return;
    void windows
      .current()
      .setSize({ width: wide ? INDICATOR_WIDE_WIDTH : INDICATOR_WIDTH, height: INDICATOR_HEIGHT })
      .catch(() => undefined);
  }, [wide]);

  useEffect(() => {
    if (!isDesktopShell()) return;
    const win = windows.current();
    let timer: ReturnType<typeof setTimeout> | null = null;
    let stop: Unlisten | null = null;
    let unmounted = false;
    void win
      .onMoved(() => {
        if (timer) clearTimeout(timer);
        timer = setTimeout(async () => {
          try {
            const [position, scale] = await Promise.all([win.outerPosition(), win.scaleFactor()]);
            savePosition(position, scale);
          } catch {
            // Best effort.
          }
        }, MOVE_SETTLE_MS);
      })
      .then(
        (s) => (unmounted ? s() : (stop = s)),
        () => undefined,
      );
    return () => {
      unmounted = true;
      if (timer) clearTimeout(timer);
      stop?.();
    };
  }, []);

  const send = (event: BridgeEvent<null>) => void emit(event).catch(() => undefined);
  const startDrag = (e: React.MouseEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button") || !isDesktopShell()) return;
    void windows
      .current()
      .startDragging()
      .catch(() => undefined);
  };
  const pauseLabel = paused ? "Resume" : "Pause";

  return (
    <div data-window="recording-indicator">
      <div
        className={`ind-pill drag-region${visible ? " shown" : ""}`}
        data-drag-region
        title="Nemba is taking notes — drag to move"
        onMouseDown={startDrag}
      >
        <span className="ind-logo drag-region" data-drag-region>
          <img src="/logo.png" alt="Nemba" width={24} height={24} draggable={false} />
          <span
            className={`ind-dot${paused ? " paused" : " live"}`}
            style={paused ? undefined : { opacity: pulseOpacity(shown) }}
          />
        </span>
        <span className="ind-labels drag-region" data-drag-region>
          <span className="ind-label ind-time" data-testid="indicator-time">
            {formatDuration(Math.floor(shown))}
          </span>
          {autoStop ? (
            <span className="ind-label ind-sub ind-autostop" data-testid="indicator-autostop">
              Stops in {Math.max(0, Math.ceil((autoStop.fireAt - now) / 1000))}s
            </span>
          ) : (
            paused && <span className="ind-label ind-sub ind-paused">Paused</span>
          )}
        </span>
        {wide && (
          <>
            <span className="ind-divider" />
            <span className="ind-label ind-title drag-region" data-drag-region title={title!}>
              {title}
            </span>
          </>
        )}
        <span className="ind-buttons">
          <IconButton className="ind-button" label={pauseLabel} onClick={() => send(windowEvents.indicatorTogglePause)}>
            {paused ? <Play size={12} /> : <Pause size={12} />}
          </IconButton>
          <IconButton
            className="ind-button ind-stop"
            label="Stop recording"
            onClick={() => send(windowEvents.indicatorStop)}
          >
            <Square size={10} fill="currentColor" />
          </IconButton>
          <IconButton className="ind-button" label="Open Nemba" onClick={() => send(windowEvents.indicatorOpen)}>
            <ExternalLink size={12} />
          </IconButton>
        </span>
      </div>
    </div>
  );
}
