// The pulsing marks of a running recording (its dots, the top bar's
// microphone) change a few times a second, all in the same frames, instead of
// animating on every frame: an animation that never ends keeps the compositor
// drawing sixty frames a second for the whole recording, a core or more on a
// machine that renders without a GPU.
import { useEffect, useState } from "react";

const STEP_MS = 300;
// One pulse: from full to dimmed and back, in 1.2 s.
const LEVELS = [1];

/** The pulse's step while `active` (counted on the wall clock, so every pulse of every window steps together); 0 otherwise. */
export function usePulseStep(active: boolean): number {
  const [step, setStep] = useState(0);
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout>;
    const next = () => {
      const now = Date.now();
      setStep(Math.floor(now / STEP_MS));
      timer = setTimeout(next, STEP_MS - (now % STEP_MS) + 1);
    };
    next();
    return () => clearTimeout(timer);
  }, [active]);
  return active ? step : 0;
}

/** The opacity of a mark `behind` steps behind the pulse at `step`. */
export function pulseOpacity(step: number, behind = 0): number {
  const at = (((step - behind) % LEVELS.length) + LEVELS.length) % LEVELS.length;
  return LEVELS[at];
}
