// The task-app sign-ins started from this page. A provider's code is taken
// only while that provider's sign-in is waiting here (ten minutes at most),
// and when the callback carries a state it must be the one this page sent: a
// "nemba" URL can be opened by anything on the computer, so an unasked-for
// code would otherwise connect an account the user never chose.
import { flowWaiting, stateFits, type PendingFlow } from "../../common/pendingFlow";

export interface PendingFlows {
  /** Remembers a sign-in started for the provider, replacing an earlier one. */
  start(provider: string, state: string): void;
  /** Whether a callback belongs to a waiting sign-in; an accepted one is no longer waiting. */
  accept(provider: string, state: string | null | undefined): boolean;
  cancel(provider: string): void;
}

export function createPendingFlows(): PendingFlows {
  const waiting = new Map<string, PendingFlow>();
  return {
    start(provider, state) {
      waiting.set(provider, { state, startedAt: Date.now() });
    },
    accept(provider, state) {
      const flow = waiting.get(provider);
      if (!flowWaiting(flow, Date.now())) {
        waiting.delete(provider);
        return false;
      }
      // A mismatch leaves the real sign-in waiting: its callback may still come.
      if (!stateFits(flow, state)) return false;
      waiting.delete(provider);
      return true;
    },
    cancel(provider) {
      waiting.delete(provider);
    },
  };
}

/** The page's own sign-ins; they outlive a visit to another screen. */
export const taskAppFlows = createPendingFlows();
