// The auto-stop: while the recording runs, the silence is polled against the
// user's timeout; a stop it asks for (or the meeting listener's) shows a
// countdown first and stops the recording when the countdown runs out.
import { commands } from "../shell/catalogue";
import type { Invoke } from "../shell/native";
import { silenceExceeds } from "./silenceTimeout";
import type { PendingAutoStop, RecordingPhase } from "./types";

/** @internal */
export const SILENCE_POLL_MS = 30_000;
/** @internal */
export const AUTO_STOP_MS = 10_000;

export interface AutoStopDeps {
  invoke: Invoke;
  silenceTimeoutMinutes(): Promise<number>;
  now(): number;
  phase(): RecordingPhase;
  /** The countdown on show, null when none. */
  pending(): PendingAutoStop | null;
  show(pending: PendingAutoStop | null): void;
  stop(): void;
}

const isRunning = (phase: RecordingPhase) => phase === "recording" || phase === "paused";

export function createAutoStop(deps: AutoStopDeps) {
  let silenceWatch: ReturnType<typeof setInterval> | null = null;
  let countdown: ReturnType<typeof setTimeout> | null = null;

  function clearCountdown() {
    if (countdown) clearTimeout(countdown);
    countdown = null;
  }

  async function checkSilence() {
    if (deps.phase() !== "recording" || deps.pending()) return;
    try {
      const [silence, timeout] = await Promise.all([
        deps.invoke(commands.recordingSilenceSeconds).then(Number, () => 0),
        deps.silenceTimeoutMinutes(),
      ]);
      if (silenceExceeds(silence, timeout)) request("silence");
    } catch (error) {
      console.error("[recording] silence poll failed:", error);
    }
  }

  function request(reason: string) {
    if (!isRunning(deps.phase()) || deps.pending()) return;
    countdown = setTimeout(() => {
      countdown = null;
      deps.show(null);
      deps.stop();
    }, AUTO_STOP_MS);
    deps.show({ reason, fireAt: deps.now() + AUTO_STOP_MS });
  }

  function cancel() {
    clearCountdown();
    if (deps.pending()) deps.show(null);
  }

  /**
   * Follows a new phase: silence is watched only while recording, and a
   * countdown ends with the recording. True when a countdown on show was
   * dropped, which the caller clears from its state.
   */
  function followPhase(phase: RecordingPhase): boolean {
    if (silenceWatch) clearInterval(silenceWatch);
    silenceWatch = phase === "recording" ? setInterval(() => void checkSilence(), SILENCE_POLL_MS) : null;
    if (isRunning(phase) || !(countdown || deps.pending())) return false;
    clearCountdown();
    return true;
  }

  function dispose() {
    clearCountdown();
    if (silenceWatch) clearInterval(silenceWatch);
    silenceWatch = null;
  }

  return { request, cancel, followPhase, dispose };
}
