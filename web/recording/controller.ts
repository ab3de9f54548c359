// The recording controller's state and rules, apart from React: one object
// per signed-in session owns the phase, the clocks, the markers, the
// auto-stop countdown and the upload items. The provider renders its value.
import { DESKTOP_WORDS } from "../common/desktopWords";
import { commands } from "../shell/catalogue";
import type { Invoke } from "../shell/native";
import type { UploadCardAccess } from "./cardUpload";
import { newImageMarker, newTagMarker, revokePreviews } from "./markers";
import { silenceExceeds } from "./silenceTimeout";
import type {
  PendingAutoStop,
  RecordingCalendarEvent,
  RecordingMarker,
  RecordingPhase,
  RecordingValue,
  UploadCardState,
  UploadItem,
} from "./types";
import { pendingRecordings } from "./upload/pendingRecordings";
import type { RecordingResult } from "./upload/types";
import { classifyUploadError } from "./upload/uploadErrors";

export const TICK_MS = 250;
export const SILENCE_POLL_MS = 30_000;
export const AUTO_STOP_MS = 10_000;
export const MIC_PERMISSION_MESSAGE = DESKTOP_WORDS.microphoneUnreachable;
/** A WAV file of this size or less holds a header and no audio. */
const WAV_HEADER_BYTES = 44;

export interface ControllerDeps {
  invoke: Invoke;
  captureSystemAudio(): boolean;
  silenceTimeoutMinutes(): Promise<number>;
  /** Runs the card's upload stages; false when the recording is busy in another run. */
  runUpload(entryId: string, access: UploadCardAccess): Promise<boolean>;
  cleanupOrphans(): Promise<number>;
  now?: () => number;
}

type State = Omit<
  RecordingValue,
  | "uploads"
  | "openOverlay"
  | "openOverlayWithEvent"
  | "closeOverlay"
  | "setNoteText"
  | "setSelectedEvent"
  | "startRecording"
  | "pauseRecording"
  | "resumeRecording"
  | "handleStopAndUpload"
  | "discardRecording"
  | "resetToIdle"
  | "requestAutoStop"
  | "cancelAutoStop"
  | "retryUpload"
  | "discardUpload"
  | "saveUploadForLater"
  | "addTag"
  | "addImageMarker"
  | "removeMarker"
>;

const idleForm = { localMarkers: [] as RecordingMarker[], elapsed: 0, noteText: "", selectedEvent: null };

const isRunning = (phase: RecordingPhase) => phase === "recording" || phase === "paused";

export function createRecordingController(deps: ControllerDeps) {
  const now = deps.now ?? (() => Date.now());
  let state: State = {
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
  let startedAt = 0;
  let pausedTotal = 0;
  let pausedAt = 0;
  let ticker: ReturnType<typeof setInterval> | null = null;
  let silenceWatch: ReturnType<typeof setInterval> | null = null;
  let countdown: ReturnType<typeof setTimeout> | null = null;
  let mounted: Promise<void> | null = null;
  /** A stop is waiting for the native answer: a second stop (pill, indicator, countdown) would only fail. */
  let stopping = false;
  /** Likewise for a start: a second one would discard the first recording or fail it with "already recording". */
  let starting = false;

  function set(fields: Partial<State>) {
    const previousPhase = state.phase;
    state = { ...state, ...fields };
    if (state.phase !== previousPhase) onPhaseChange();
    changed();
  }

  function changed() {
    value = snapshot();
    listeners.forEach((listener) => listener());
  }

  function onPhaseChange() {
    if (!isRunning(state.phase) && (countdown || state.pendingAutoStop)) {
      clearCountdown();
      state = { ...state, pendingAutoStop: null };
    }
    if (silenceWatch) clearInterval(silenceWatch);
    silenceWatch = state.phase === "recording" ? setInterval(() => void checkSilence(), SILENCE_POLL_MS) : null;
  }

  function stopTicker() {
    if (ticker) clearInterval(ticker);
    ticker = null;
  }

  function startTicker() {
    stopTicker();
    ticker = setInterval(() => {
      const elapsed = Math.floor((now() - startedAt - pausedTotal) / 1000);
      if (elapsed !== state.elapsed) set({ elapsed });
    }, TICK_MS);
  }

  function clearCountdown() {
    if (countdown) clearTimeout(countdown);
    countdown = null;
  }

  async function checkSilence() {
    if (state.phase !== "recording" || state.pendingAutoStop) return;
    try {
      const [silence, timeout] = await Promise.all([
        deps.invoke(commands.recordingSilenceSeconds).then(Number, () => 0),
        deps.silenceTimeoutMinutes(),
      ]);
      if (silenceExceeds(silence, timeout)) requestAutoStop("silence");
    } catch (error) {
      console.error("[recording] silence poll failed:", error);
    }
  }

  // ---- upload cards ----

  function setCards(next: UploadCardState[]) {
    cards = next;
    changed();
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

  // The cards show their entries, which their runs and the notes feed change.
  const stopHearingQueue = pendingRecordings.subscribe(() => {
    if (cards.length > 0) changed();
  });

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
  ): string {
    const entry = pendingRecordings.add({
      filePath: result.filePath,
      durationSec: result.durationSec,
      fileSize: result.fileSize,
      sampleRate: result.sampleRate,
    });
    const recordedAt = started > 0 ? started : now() - Math.round(result.durationSec * 1000);
    pendingRecordings.update(entry.id, {
      linkedEventId: event?.id,
      recordedAt: new Date(recordedAt).toISOString(),
    });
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
      try {
        await deps.invoke(commands.startRecording, { captureSystemAudio: deps.captureSystemAudio() });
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
    stopTicker();
    startedAt = now();
    pausedTotal = 0;
    pausedAt = 0;
    revokePreviews(state.localMarkers);
    set({ elapsed: 0, localMarkers: [], noteText: "", phase: "recording", overlayVisible: true });
    startTicker();
  }

  async function pauseRecording() {
    try {
      await deps.invoke(commands.pauseRecording);
    } catch (error) {
      console.error("Pause failed:", error);
      return;
    }
    stopTicker();
    pausedAt = now();
    set({ phase: "paused" });
  }

  async function resumeRecording() {
    try {
      await deps.invoke(commands.resumeRecording);
    } catch (error) {
      console.error("Resume failed:", error);
      return;
    }
    if (pausedAt) {
      pausedTotal += now() - pausedAt;
      pausedAt = 0;
    }
    startTicker();
    set({ phase: "recording" });
  }

  async function handleStopAndUpload() {
    if (stopping) return;
    stopping = true;
    stopTicker();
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
    const entryId = queueRecording(result, markers, event, startedAt);
    revokePreviews(markers);
    set({ ...idleForm, phase: "idle", overlayVisible: false });
    runUpload(entryId);
  }

  async function discardRecording() {
    stopTicker();
    await deps.invoke(commands.discardRecording).catch(() => undefined);
    revokePreviews(state.localMarkers);
    set({ ...idleForm, phase: "idle", overlayVisible: false });
  }

  function resetToIdle() {
    set({ phase: "idle", elapsed: 0, errorMessage: "" });
  }

  function requestAutoStop(reason: string) {
    if (!isRunning(state.phase) || state.pendingAutoStop) return;
    countdown = setTimeout(() => {
      countdown = null;
      set({ pendingAutoStop: null });
      void value.handleStopAndUpload();
    }, AUTO_STOP_MS);
    set({ pendingAutoStop: { reason, fireAt: now() + AUTO_STOP_MS } satisfies PendingAutoStop });
  }

  function cancelAutoStop() {
    clearCountdown();
    if (state.pendingAutoStop) set({ pendingAutoStop: null });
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

  /**
   * Once per sign-in: a recording the native side still holds (after a
   * reload) is stopped and queued rather than thrown away; then any
   * half-started recording is discarded and leftover files are cleaned up.
   */
  function mount(): Promise<void> {
    if (mounted) return mounted;
    mounted = (async () => {
      try {
        const result = await deps.invoke(commands.stopRecording);
        if (result?.filePath && result.fileSize > WAV_HEADER_BYTES) {
          runUpload(queueRecording(result, [], null, 0));
        } else if (result?.filePath) {
          await deps.invoke(commands.cleanupRecordingFile, { path: result.filePath }).catch(() => undefined);
        }
      } catch {
        // Nothing was recording.
      }
      await deps.invoke(commands.discardRecording).catch(() => undefined);
    })();
    void mounted.then(() =>
      deps.cleanupOrphans().catch((error) => console.error("[recording] orphan scan failed:", error)),
    );
    return mounted;
  }

  function dispose() {
    stopHearingQueue();
    stopTicker();
    clearCountdown();
    if (silenceWatch) clearInterval(silenceWatch);
    silenceWatch = null;
  }

  const actions = {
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
    requestAutoStop,
    cancelAutoStop,
    retryUpload,
    discardUpload,
    saveUploadForLater,
    addTag,
    addImageMarker,
    removeMarker,
  };

  const snapshot = (): RecordingValue => ({ ...state, uploads: uploadItems(), ...actions });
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

export type RecordingController = ReturnType<typeof createRecordingController>;
