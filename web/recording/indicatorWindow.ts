// Creating, closing and talking to the recording indicator window from the
// main window. Everything here is best effort and logged.
import { type IndicatorState, windowEvents } from "../shell/catalogue";
import { emit, FLOATING_WINDOW, isDesktopShell, monitors, windows } from "../shell/native";
import { defaultPosition, INDICATOR_HEIGHT, INDICATOR_WIDTH, type Point, readSavedPosition } from "./indicatorPosition";

export type { IndicatorState } from "../shell/catalogue";

const INDICATOR_LABEL = "recording-indicator";

const CREATION_SETTLE_MS = 300;
let creating = false;

async function windowExists(label: string): Promise<boolean> {
  const labels = await windows.labels();
  return Array.isArray(labels) && labels.includes(label);
}

async function place(): Promise<Point> {
  const saved = readSavedPosition();
  if (saved) return saved;
  try {
    return defaultPosition(await monitors.primary());
  } catch {
    return defaultPosition(null);
  }
}

export async function spawnRecordingIndicator(): Promise<void> {
  if (!isDesktopShell()) return;
  const exists = await windowExists(INDICATOR_LABEL).catch(() => false);
  if (exists) {
    const win = windows.get(INDICATOR_LABEL);
    await win.show().catch(() => undefined);
    await win.setAlwaysOnTop(true).catch(() => undefined);
    return;
  }
  if (creating) return;
  creating = true;
  try {
    const { x, y } = await place();
    await windows.create(INDICATOR_LABEL, {
      ...FLOATING_WINDOW,
      url: `index.html?nemba-window=${INDICATOR_LABEL}`,
      title: "Nemba recording",
      width: INDICATOR_WIDTH,
      height: INDICATOR_HEIGHT,
      x,
      y,
    });
  } catch (error) {
    console.error("[RecordingIndicator] Failed to spawn window:", error);
  } finally {
    setTimeout(() => {
      creating = false;
    }, CREATION_SETTLE_MS);
  }
}

export async function closeRecordingIndicator(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    if (await windowExists(INDICATOR_LABEL)) await windows.get(INDICATOR_LABEL).close();
  } catch (error) {
    console.error("[RecordingIndicator] close failed:", error);
  }
}

export async function pushRecordingIndicatorState(state: IndicatorState): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await emit(windowEvents.indicatorState, state);
  } catch (error) {
    console.error("[RecordingIndicator] state push failed:", error);
  }
}

export async function focusMainWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const main = windows.get("main");
    await main.show();
    await main.unminimize().catch(() => undefined);
    await main.setFocus();
  } catch (error) {
    console.error("[RecordingIndicator] failed to focus main window:", error);
  }
}
