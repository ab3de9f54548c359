// The tray's (and the meeting toast's) "nemba:tray:quick-note": start a note,
// or, while a recording runs, open its overlay. One at a time: further events
// are dropped while a start is under way and for 500 ms after it ends.
export interface QuickNoteRecorder<E> {
  phase: string;
  startRecording: () => Promise<unknown> | unknown;
  openOverlay: () => void;
  openOverlayWithEvent: (event: E) => void;
  setSelectedEvent: (event: E) => void;
}

export interface QuickNoteDeps<E> {
  /** The recorder's current values; null while no recorder is mounted. */
  recorder: () => QuickNoteRecorder<E> | null;
  getEventById: (id: string) => Promise<E | null>;
}

const SETTLE_MS = 500;

function eventIdOf(payload: unknown): string | null {
  const id = (payload as { eventId?: unknown } | null)?.eventId;
  return typeof id === "string" && id !== "" ? id : null;
}

export function createQuickNoteHandler<E>(deps: QuickNoteDeps<E>) {
  let busy = false;

  async function lookUp(id: string | null): Promise<E | null> {
    if (!id) return null;
    try {
      return await deps.getEventById(id);
    } catch (error) {
      console.error("[TrayEventListener] getEventById failed:", error);
      return null;
    }
  }

  return async function onQuickNote(payload: unknown): Promise<void> {
    const recorder = deps.recorder();
    if (busy || !recorder) return;
    const eventId = eventIdOf(payload);
    if (recorder.phase === "recording" || recorder.phase === "paused") {
      const event = await lookUp(eventId);
      if (event) deps.recorder()?.openOverlayWithEvent(event);
      else deps.recorder()?.openOverlay();
      return;
    }
    busy = true;
    try {
      const event = await lookUp(eventId);
      if (event) deps.recorder()?.setSelectedEvent(event);
      await deps.recorder()?.startRecording();
    } catch {
      // A failed start is the recording controller's to report.
    } finally {
      setTimeout(() => {
        busy = false;
      }, SETTLE_MS);
    }
  };
}
