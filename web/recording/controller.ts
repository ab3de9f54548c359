// The recording controller's state and rules, apart from React: one object
// per signed-in session owns the phase, the markers and the upload cards,
// with the clock (recordingClock.ts) and the auto-stop (autoStop.ts) beside
// it. The provider renders its value.
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { commands, type RecordingStatus } from "../shell/catalogue";
import type { Invoke } from "../shell/native";
import { createAutoStop } from "./autoStop";
import type { UploadCardAccess } from "./cardUpload";
import { newImageMarker, newTagMarker, revokePreviews } from "./markers";
import { createRecordingClock } from "./recordingClock";
import { recordingFileStarter } from "./recordingStarts";
import type {
  RecorderState,
  RecordingActions,
  RecordingCalendarEvent,
  RecordingMarker,
  RecordingValue,
  UploadCardState,
  UploadItem,
} from "./types";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { RecordingResult } from "./upload/types";
import { classifyUploadError } from "./upload/uploadErrors";

/** @internal */
export const MIC_PERMISSION_MESSAGE = DESKTOP_WORDS.microphoneUnreachable;

export interface ControllerDeps {
  invoke: Invoke;
  captureSystemAudio(): boolean;
  silenceTimeoutMinutes(): Promise<number>;
  /** Runs the card's upload stages; false when the recording is busy in another run. */
  runUpload(entryId: string, access: UploadCardAccess): Promise<boolean>;
  cleanupOrphans(): Promise<number>;
  /** Records who started the recording the native side began between these moments. */
  recordingStarted?(askedMs: number, answeredMs: number): void;
  now?: () => number;
}

const idleForm = { localMarkers: [] as RecordingMarker[], elapsed: 0, noteText: "", selectedEvent: null };

export function createRecordingController(deps: ControllerDeps) {
  const now = deps.now ?? (() => Date.now());
  let state: RecorderState = {
    phase: "idle",
    elapsed: 0,
    overlayVisible: false,
    localMarkers: [],
    noteText: "",
    errorMessage: "",
    selectedEvent: null,
    pendingAutoStop: null,
  };
  let cards: UploadCardState[] = [];
  const listeners = new Set<() => void>();
  let mounted: Promise<void> | null = null;
  /** A stop is waiting for the native answer: a second stop (pill, indicator, countdown) would only fail. */
  let stopping = false;
  /** Likewise for a start: a second one would discard the first recording or fail it with "already recording". */
  let starting = false;

  const clock = createRecordingClock(
    now,
    (elapsed) => {
      if (elapsed !== state.elapsed) set({ elapsed });
    },
    deps.now,
  );
  const autoStop = createAutoStop({
    invoke: deps.invoke,
    silenceTimeoutMinutes: deps.silenceTimeoutMinutes,
    now,
    phase: () => state.phase,
    pending: () => state.pendingAutoStop,
    show: (pendingAutoStop) => set({ pendingAutoStop }),
    stop: () => void handleStopAndUpload(),
  });

  function set(fields: Partial<RecorderState>) {
    const previousPhase = state.phase;
    state = { ...state, ...fields };
    if (state.phase !== previousPhase && autoStop.followPhase(state.phase)) {
      state = { ...state, pendingAutoStop: null };
    }
    changed();
  }

  function changed() {
    value = snapshot();
    listeners.forEach((listener) => listener());
  }

  // ---- upload cards ----

  // The cards show their entries, which their runs and the notes feed change:
  // while there are cards, the queue's changes redraw them. The cards as
  // shown are worked out only then, not on every tick of the clock.
  let stopHearingQueue: (() => void) | null = null;
  let uploads: UploadItem[] = [];

  function showCards() {
    uploads = uploadItems();
    changed();
  }

  function setCards(next: UploadCardState[]) {
    cards = next;
    if (cards.length > 0 && !stopHearingQueue) stopHearingQueue = pendingRecordings.subscribe(showCards);
    if (cards.length === 0 && stopHearingQueue) {
      stopHearingQueue();
      stopHearingQueue = null;
    }
    showCards();
  }

  const access: UploadCardAccess = {
    card: (entryId) => cards.find((card) => card.entryId === entryId),
    patch: (entryId, fields) => {
      if (!access.card(entryId)) return;
      setCards(cards.map((card) => (card.entryId === entryId ? { ...card, ...fields } : card)));
    },
    remove: (entryId) => setCards(cards.filter((card) => card.entryId !== entryId)),
  };

  /** The cards as shown: each with its queue entry; a card whose entry has gone shows nothing. */
  function uploadItems(): UploadItem[] {
    if (cards.length === 0) return [];
    const entries = new Map(pendingRecordings.getAll().map((entry) => [entry.id, entry]));
    return cards.flatMap((card) => {
      const entry = entries.get(card.entryId);
      return entry ? [{ ...card, entry }] : [];
    });
  }

  /** Runs the card's stages; when another run holds the recording, the card shows its error again. */
  function runUpload(entryId: string, errorMessage?: string) {
    void deps.runUpload(entryId, access).then(
      (ran) => {
        if (!ran) access.patch(entryId, { status: "error", errorMessage, progressFraction: 0 });
      },
      (error: unknown) => {
        console.error("[recording] upload run failed:", error);
        access.patch(entryId, {
          status: "error",
          errorMessage: classifyUploadError(error, "recording-upload"),
          progressFraction: 0,
        });
      },
    );
  }

  /**
   * Queues the stopped recording at once, so an interrupted upload is never
   * lost, and shows its card; returns the queue entry's id.
   */
  function queueRecording(
    result: RecordingResult,
    markers: RecordingMarker[],
    event: RecordingCalendarEvent | null,
    started: number,
  ): string | null {
    // A recording another user started (and left running when they signed
    // out) stays theirs: it is queued for them and waits for their sign-in.
    const starter = recordingFileStarter(result.filePath);
    const ownedByOther = starter !== undefined && starter !== pendingRecordings.owner();
    const recordedAt = new Date(started > 0 ? started : now() - Math.round(result.durationSec * 1000)).toISOString();
    const entry = pendingRecordings.add({
      filePath: result.filePath,
      durationSec: result.durationSec,
      fileSize: result.fileSize,
      sampleRate: result.sampleRate,
      linkedEventId: event?.id,
      recordedAt,
      ...(ownedByOther ? { userId: starter } : {}),
    });
    if (ownedByOther) return null;
    // An entry already queued for this file (add returns it as it was) takes this stop's event and time.
    pendingRecordings.update(entry.id, { linkedEventId: event?.id, recordedAt });
    if (!access.card(entry.id)) {
      setCards([
        ...cards,
        {
          entryId: entry.id,
          status: "uploading",
          progressLabel: "Compressing audio…",
          progressFraction: 0,
          markers,
          markersSaved: false,
        },
      ]);
    }
    return entry.id;
  }

  // ---- actions ----

  async function startRecording() {
    if (starting) return;
    starting = true;
    try {
      set({ errorMessage: "" });
      if (mounted) await mounted;
      await deps.invoke(commands.discardRecording).catch(() => undefined);
      const asked = now();
      try {
        await deps.invoke(commands.startRecording, { captureSystemAudio: deps.captureSystemAudio() });
        deps.recordingStarted?.(asked, now());
      } catch (error) {
        console.error("Failed to start recording:", error);
        set({
          errorMessage: typeof error === "string" && error ? error : MIC_PERMISSION_MESSAGE,
          phase: "error",
          overlayVisible: true,
        });
        return;
      }
    } finally {
      starting = false;
    }
    clock.start();
    revokePreviews(state.localMarkers);
    set({ elapsed: 0, localMarkers: [], noteText: "", phase: "recording", overlayVisible: true });
  }

  async function pauseRecording() {
    try {
      await deps.invoke(commands.pauseRecording);
    } catch (error) {
      console.error("Pause failed:", error);
      return;
    }
    clock.pause();
    set({ phase: "paused" });
  }

  async function resumeRecording() {
    try {
      await deps.invoke(commands.resumeRecording);
    } catch (error) {
      console.error("Resume failed:", error);
      return;
    }
    clock.resume();
    set({ phase: "recording" });
  }

  async function handleStopAndUpload() {
    if (stopping) return;
    stopping = true;
    clock.stop();
    const markers = state.localMarkers;
    const event = state.selectedEvent;
    let result: RecordingResult;
    try {
      result = await deps.invoke(commands.stopRecording);
      if (!result?.filePath || result.fileSize === 0) throw new Error("Recording is empty.");
    } catch (error) {
      set({ errorMessage: classifyUploadError(error, "stop-upload"), phase: "error" });
      return;
    } finally {
      stopping = false;
    }
    const entryId = queueRecording(result, markers, event, clock.startedAt());
    revokePreviews(markers);
    set({ ...idleForm, phase: "idle", overlayVisible: false });
    if (entryId) runUpload(entryId);
  }

  async function discardRecording() {
    clock.stop();
    await deps.invoke(commands.discardRecording).catch(() => undefined);
    revokePreviews(state.localMarkers);
    set({ ...idleForm, phase: "idle", overlayVisible: false });
  }

  function resetToIdle() {
    set({ phase: "idle", elapsed: 0, errorMessage: "" });
  }

  function retryUpload(entryId: string) {
    const card = access.card(entryId);
    if (!card) return;
    access.patch(entryId, {
      status: "uploading",
      errorMessage: undefined,
      progressLabel: "Retrying…",
      progressFraction: 0,
    });
    runUpload(entryId, card.errorMessage);
  }

  async function discardUpload(entryId: string) {
    if (!access.card(entryId)) return;
    const entry = pendingRecordings.find(entryId);
    if (entry) {
      await deps.invoke(commands.cleanupRecordingFile, { path: entry.filePath }).catch(() => undefined);
      pendingRecordings.remove(entryId);
    }
    access.remove(entryId);
  }

  function saveUploadForLater(entryId: string) {
    if (!access.card(entryId)) return;
    pendingRecordings.update(entryId, { status: "pending", error: undefined });
    access.remove(entryId);
  }

  function addTag() {
    set({ localMarkers: [...state.localMarkers, newTagMarker(state.elapsed)] });
  }

  function addImageMarker(image: Blob) {
    set({ localMarkers: [...state.localMarkers, newImageMarker(state.elapsed, image)] });
  }

  function removeMarker(id: string) {
    const marker = state.localMarkers.find((m) => m.id === id);
    if (!marker) return;
    revokePreviews([marker]);
    set({ localMarkers: state.localMarkers.filter((m) => m.id !== id) });
  }

  /** Takes up the recording the native side is making: its phase, and the clock from its time so far. */
  function carryOn(running: RecordingStatus) {
    const elapsedMs = Math.max(0, running.elapsedSec * 1000);
    clock.start(elapsedMs);
    if (running.paused) clock.pause();
    set({
      elapsed: Math.floor(elapsedMs / 1000),
      phase: running.paused ? "paused" : "recording",
      overlayVisible: true,
    });
  }

  /**
   * Once per sign-in: a recording that runs on (the page came back, as after
   * its web process ended) is carried on with; otherwise any half-started
   * recording is discarded. Then leftover files are cleaned up, which leaves
   * the running recording's file alone.
   */
  function mount(): Promise<void> {
    if (mounted) return mounted;
    mounted = (async () => {
      const running = await deps.invoke(commands.recordingStatus).catch(() => null);
      if (running?.recording) {
        carryOn(running);
        return;
      }
      await deps.invoke(commands.discardRecording).catch(() => undefined);
    })();
    void mounted.then(() =>
      deps.cleanupOrphans().catch((error) => console.error("[recording] orphan scan failed:", error)),
    );
    return mounted;
  }

  function dispose() {
    stopHearingQueue?.();
    stopHearingQueue = null;
    clock.stop();
    autoStop.dispose();
  }

  const actions: RecordingActions = {
    openOverlay: () => set({ overlayVisible: true }),
    openOverlayWithEvent: (event: RecordingCalendarEvent) => set({ selectedEvent: event, overlayVisible: true }),
    closeOverlay: () => set({ overlayVisible: false }),
    setNoteText: (noteText: string) => set({ noteText }),
    setSelectedEvent: (selectedEvent: RecordingCalendarEvent | null) => set({ selectedEvent }),
    startRecording,
    pauseRecording,
    resumeRecording,
    handleStopAndUpload,
    discardRecording,
    resetToIdle,
    requestAutoStop: autoStop.request,
    cancelAutoStop: autoStop.cancel,
    retryUpload,
    discardUpload,
    saveUploadForLater,
    addTag,
    addImageMarker,
    removeMarker,
  };

  const snapshot = (): RecordingValue => ({ ...state, uploads, ...actions });
  let value = snapshot();

  return {
    getValue: () => value,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    mount,
    dispose,
  };
}
