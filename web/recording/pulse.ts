// The pulsing marks of a running recording (its dots, the top bar's
// microphone, the pill's and the indicator's dot) step once a second with the
// recording's clock, in the frames that draw the clock anyway, instead of
// animating on every frame: an animation that never ends keeps the compositor
// drawing sixty frames a second for the whole recording, a core or more on a
// machine that renders without a GPU, where every frame costs tens of
// milliseconds whatever changed in it.
import { useEffect, useState } from "react";

// One pulse: from full to dimmed and back, a step a second.
const LEVELS = [1, 0.68, 0.35, 0.68];
const STEP_MS = 1000;

/** The opacity of a mark `behind` steps behind the pulse at `step` (the clock's whole seconds). */
export function pulseOpacity(step: number, behind = 0): number {
  const at = (((Math.floor(step) - behind) % LEVELS.length) + LEVELS.length) % LEVELS.length;
  return LEVELS[at];
}

/** A step a second while `active`, for a pulse beside no clock; 0 otherwise. */
export function usePulseStep(active: boolean): number {
  const [step, setStep] = useState(0);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setStep((s) => s + 1), STEP_MS);
    return () => clearInterval(timer);
  }, [active]);
  return active ? step : 0;
}
