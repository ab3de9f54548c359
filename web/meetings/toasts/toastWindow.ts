// Opening a meeting toast: its own small transparent window, top right of the
// primary monitor, which never takes the focus from what the user is doing.
import { FLOATING_WINDOW, type Monitor, monitors, windows } from "../../shell/native";

const TOAST_WIDTH = 380;
const TOAST_HEIGHT = 150;
const RIGHT_MARGIN = 16;
const TOP_MARGIN = 48;
const FALLBACK_POSITION = { x: 100, y: 60 };
const TOAST_DISPLAY_MS = 10_000;
const TITLE_CUT = 200;
const LABEL_ID_CUT = 40;

export interface ToastArgs {
  id: string;
  title: string;
  /** ISO text of the meeting's start. */
  start: string;
  joinUrl?: string | null;
}

/** @internal */
export function toastLabel(id: string): string {
  const kept = id.replace(/[^A-Za-z0-9_-]/g, "").slice(0, LABEL_ID_CUT);
  return `meeting-toast-${kept || "unknown"}`;
}

/** @internal */
export function toastAddress({ id, title, start, joinUrl }: ToastArgs): string {
  const query = new URLSearchParams();
  query.set("nemba-window", "meeting-toast");
  query.set("eventId", id);
  query.set(
    "title",
    Array.from(title || "Meeting")
      .slice(0, TITLE_CUT)
      .join(""),
  );
  query.set("start", start);
  if (joinUrl) query.set("join", joinUrl);
  query.set("durationMs", String(TOAST_DISPLAY_MS));
  return `index.html?${query.toString()}`;
}

function toastPosition(monitor: Monitor | null): { x: number; y: number } {
  if (!monitor) return FALLBACK_POSITION;
  const scale = monitor.scaleFactor || 1;
  const width = monitor.size.width / scale;
  return { x: Math.max(0, Math.round(width - TOAST_WIDTH - RIGHT_MARGIN)), y: TOP_MARGIN };
}

async function placement(): Promise<{ x: number; y: number }> {
  try {
    return toastPosition(await monitors.primary());
  } catch {
    return FALLBACK_POSITION;
  }
}

/**
 * Opens the toast, or raises the one already open for the same event (which
 * keeps its address, so its countdown goes on). Rejects when the shell cannot
 * be asked at all; a refused window is only logged.
 */
export async function spawnMeetingToast(args: ToastArgs): Promise<void> {
  const label = toastLabel(args.id);
  const open = await windows.labels();
  if (Array.isArray(open) && open.includes(label)) {
    const existing = windows.get(label);
    await existing.show().catch(() => undefined);
    await existing.setFocus().catch(() => undefined);
    return;
  }
  const url = toastAddress(args);
  const { x, y } = await placement();
  try {
    await windows.create(label, {
      ...FLOATING_WINDOW,
      url,
      title: "Nemba meeting reminder",
      width: TOAST_WIDTH,
      height: TOAST_HEIGHT,
      x,
      y,
    });
  } catch (error) {
    console.error("[MeetingToast] Failed to spawn popup window:", error);
  }
}
