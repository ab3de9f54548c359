// The whole page of a meeting-toast window: a card that counts down and
// closes itself. It knows no user and talks to the main window only through
// the shell: "Start note-taking" raises "main" and sends it the tray's
// quick-note event with the meeting's id.
import { Play, Video, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { nativeEvents } from "../../shell/catalogue";
import { emit, isDesktopShell, opener, windows } from "../../shell/native";
import { displayTimeFrom, joinAddress, statusLine } from "./toastStatus";
import "./toasts.css";
import { IconButton } from "../../common/ui/IconButton";

interface ToastPage {
  eventId: string;
  title: string;
  start: string;
  join: string | null;
  displayMs: number;
}

function readPage(): ToastPage {
  const query = new URLSearchParams(window.location.search);
  return {
    eventId: query.get("eventId") ?? "",
    title: query.get("title") ?? "Upcoming meeting",
    start: query.get("start") ?? "",
    join: joinAddress(query.get("join") ?? ""),
    displayMs: displayTimeFrom(query.get("durationMs")),
  };
}

async function bringMainForward(): Promise<void> {
  const labels = await windows.labels();
  if (!Array.isArray(labels) || !labels.includes("main")) return;
  const main = windows.get("main");
  await main.show();
  await main.unminimize().catch(() => undefined);
  await main.setFocus();
}

export function MeetingToastWindow() {
  const [page] = useState(readPage);
  const [createdAt] = useState(() => performance.now());
  const [status, setStatus] = useState(() => statusLine(page.start, Date.now()));
  const bar = useRef<HTMLDivElement>(null);
  const closed = useRef(false);
  const started = useRef(false);
  const joined = useRef(false);

  const close = () => {
    if (closed.current) return;
    closed.current = true;
    if (isDesktopShell())
      void windows
        .current()
        .close()
        .catch(() => undefined);
  };

  useEffect(() => {
    let frame = 0;
    const tick = () => {
      const fraction = Math.max(0, 1 - (performance.now() - createdAt) / page.displayMs);
      if (bar.current) bar.current.style.width = `${(fraction * 100).toFixed(2)}%`;
      setStatus(statusLine(page.start, Date.now()));
      if (fraction <= 0) {
        close();
        return;
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
    // The countdown runs once, from the page's own reading of its address.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const startNoteTaking = async () => {
    if (started.current) return;
    started.current = true;
    // The quick note goes out even when the main window could not be raised.
    await bringMainForward().catch(() => undefined);
    try {
      await emit(nativeEvents.trayQuickNote, page.eventId ? { eventId: page.eventId } : null);
    } catch (error) {
      console.error("[MeetingToast] Failed to emit quick-note:", error);
    }
    close();
  };

  // Once only: a second press while the toast closes would open the meeting twice.
  const joinMeeting = async () => {
    if (joined.current) return;
    joined.current = true;
    if (page.join) {
      try {
        await opener.openUrl(page.join);
      } catch (error) {
        console.error("[MeetingToast] Failed to open conference URL:", error);
      }
    }
    close();
  };

  const startDrag = (e: React.MouseEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button") || !isDesktopShell()) return;
    void windows
      .current()
      .startDragging()
      .catch(() => undefined);
  };

  return (
    <div data-window="meeting-toast" className="mtoast-window">
      <div className="mtoast-card drag-region" data-drag-region onMouseDown={startDrag}>
        <img className="mtoast-logo" src="/logo.png" alt="Nemba" width={36} height={36} draggable={false} />
        <div className="mtoast-body">
          <div className="mtoast-status" data-testid="toast-status">
            {status}
          </div>
          <div className="mtoast-title" title={page.title}>
            {page.title}
          </div>
          <div className="mtoast-buttons">
            <button type="button" className="mtoast-start" onClick={() => void startNoteTaking()}>
              <Play size={14} aria-hidden /> Start note-taking
            </button>
            {page.join && (
              <button type="button" className="mtoast-join" onClick={() => void joinMeeting()}>
                <Video size={14} aria-hidden /> Join meeting
              </button>
            )}
          </div>
        </div>
        <IconButton className="mtoast-close" label="Dismiss" onClick={close}>
          <X size={14} aria-hidden />
        </IconButton>
        <div className="mtoast-progress">
          <div ref={bar} className="mtoast-bar" data-testid="toast-progress" style={{ width: "100%" }} />
        </div>
      </div>
    </div>
  );
}
