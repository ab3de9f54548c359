import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import type { RecordingValue, UploadItem } from "./types";

let current: RecordingValue;
vi.mock("./RecordingProvider", () => ({ useRecording: () => current }));

import { FloatingRecordingBar } from "./FloatingRecordingBar";
import { RecordingOverlay } from "./RecordingOverlay";

function recording(fields: Partial<RecordingValue> = {}): RecordingValue {
  const noop = vi.fn();
  const later = vi.fn(async () => undefined);
  return {
    phase: "recording",
    elapsed: 3725,
    overlayVisible: false,
    localMarkers: [],
    noteText: "",
    errorMessage: "",
    selectedEvent: null,
    uploads: [],
    pendingAutoStop: null,
    openOverlay: noop,
    openOverlayWithEvent: noop,
    closeOverlay: vi.fn(),
    setNoteText: vi.fn(),
    setSelectedEvent: vi.fn(),
    startRecording: later,
    pauseRecording: later,
    resumeRecording: later,
    handleStopAndUpload: vi.fn(async () => undefined),
    discardRecording: later,
    resetToIdle: vi.fn(),
    requestAutoStop: vi.fn(),
    cancelAutoStop: vi.fn(),
    retryUpload: vi.fn(),
    discardUpload: later,
    saveUploadForLater: vi.fn(),
    addTag: vi.fn(),
    addImageMarker: vi.fn(),
    removeMarker: vi.fn(),
    ...fields,
  };
}

const failed = (id: string): UploadItem => ({
  entryId: id,
  entry: {
    id,
    filePath: `/rec/nemba_recording_${id}.ogg`,
    fileSize: 1,
    durationSec: 1,
    sampleRate: 48000,
    createdAt: "2026-03-01T10:00:00.000Z",
    status: "failed",
  },
  status: "error",
  progressLabel: "",
  progressFraction: 0,
  markers: [],
  markersSaved: false,
  errorMessage: "Upload was interrupted. Please retry.",
});

const button = (root: HTMLElement, name: string) =>
  [...root.querySelectorAll("button")].find(
    (b) => b.getAttribute("aria-label") === name || b.textContent?.trim() === name,
  )!;

let view: ReturnType<typeof render> | null = null;
beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => {
  view?.unmount();
  view = null;
  vi.useRealTimers();
});

describe("floating recording bar", () => {
  it("shows the pill only while the overlay is closed", () => {
    current = recording();
    view = render(<FloatingRecordingBar />);
    expect(view.container.textContent).toContain("Recording1:02:05");
    current = recording({ overlayVisible: true });
    view.rerender(<FloatingRecordingBar />);
    expect(view.container.textContent).toBe("");
  });

  it("the countdown names its reason, counts down and stops now on request", () => {
    current = recording({ overlayVisible: true, pendingAutoStop: { reason: "silence", fireAt: 1_000_000 + 10_000 } });
    view = render(<FloatingRecordingBar />);
    expect(view.container.querySelector('[role="alert"]')!.textContent).toContain(
      "No audio detectedStopping recording in 10s",
    );
    act(() => button(view!.container, "Stop now").click());
    expect(current.cancelAutoStop).toHaveBeenCalled();
    expect(current.handleStopAndUpload).toHaveBeenCalled();
  });

  it("one card per failed upload, each acting on its own item", () => {
    current = recording({ phase: "idle", uploads: [failed("a"), failed("b")] });
    view = render(<FloatingRecordingBar />);
    expect(view.container.querySelectorAll('[data-upload-status="error"]')).toHaveLength(2);
    const second = view.container.querySelectorAll('[data-upload-status="error"]')[1] as HTMLElement;
    act(() => button(second, "Save for later").click());
    expect(current.saveUploadForLater).toHaveBeenCalledWith("b");
  });
});

describe("recording overlay", () => {
  const image = new File(["x"], "shot.png", { type: "image/png" });
  const pdf = new File(["x"], "doc.pdf", { type: "application/pdf" });

  it("a pasted screenshot becomes a photo marker; pasted text is left alone", () => {
    current = recording({ overlayVisible: true });
    view = render(<RecordingOverlay />);
    const paste = (items: Array<{ type: string; getAsFile: () => File | null }>) => {
      const event = new Event("paste", { cancelable: true }) as ClipboardEvent;
      Object.defineProperty(event, "clipboardData", { value: { items } });
      window.dispatchEvent(event);
      return event;
    };
    expect(paste([{ type: "text/plain", getAsFile: () => null }]).defaultPrevented).toBe(false);
    expect(current.addImageMarker).not.toHaveBeenCalled();
    expect(paste([{ type: "image/png", getAsFile: () => image }]).defaultPrevented).toBe(true);
    expect(current.addImageMarker).toHaveBeenCalledWith(image);
  });

  it.each([
    ["a PDF and an image", [pdf, image], image],
    ["only a PDF", [pdf], null],
  ])("dropping %s", (_name, files, added) => {
    current = recording({ overlayVisible: true });
    view = render(<RecordingOverlay />);
    const pad = view.container.querySelector(".rec-notepad")!;
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(drop, "dataTransfer", { value: { files } });
    act(() => pad.dispatchEvent(drop));
    if (added) expect(current.addImageMarker).toHaveBeenCalledWith(added);
    else expect(current.addImageMarker).not.toHaveBeenCalled();
    expect(view.container.textContent).not.toContain("Drop image to add marker");
  });

  it("while it slides out after a stop, the sheet keeps the recording's controls", () => {
    current = recording({ overlayVisible: true });
    view = render(<RecordingOverlay />);
    current = recording({ phase: "idle", elapsed: 0, overlayVisible: false });
    view.rerender(<RecordingOverlay />);
    expect(button(view.container, "Stop")).toBeDefined();
    expect(button(view.container, "Start")).toBeUndefined();
    act(() => vi.advanceTimersByTime(400));
    expect(view.container.querySelector(".rec-sheet")).toBeNull();
    current = recording({ phase: "idle", elapsed: 0, overlayVisible: true });
    view.rerender(<RecordingOverlay />);
    expect(button(view.container, "Start")).toBeDefined();
  });

  it("the error view offers Try Again and Close", () => {
    current = recording({ phase: "error", overlayVisible: true, errorMessage: "Already recording" });
    view = render(<RecordingOverlay />);
    expect(view.container.textContent).toContain("Something went wrongAlready recording");
    act(() => button(view!.container, "Try Again").click());
    expect(current.resetToIdle).toHaveBeenCalled();
  });
});
