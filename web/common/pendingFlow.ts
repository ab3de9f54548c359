// The rules of a provider sign-in that this page started in the system
// browser and that waits for its "nemba" callback: it waits ten minutes, and
// a callback belongs to it when it carries the state this page sent, or no
// state at all (callback pages that do not pass the state on).
export const PENDING_FLOW_MS = 10 * 60_000;

export interface PendingFlow {
  state: string;
  startedAt: number;
}

/** Whether the flow still waits at `now`; a clock that went back counts as ran out. */
export function flowWaiting(flow: PendingFlow | undefined, now: number): flow is PendingFlow {
  return flow !== undefined && now - flow.startedAt >= 0 && now - flow.startedAt < PENDING_FLOW_MS;
}

export function stateFits(flow: PendingFlow, state: string | null | undefined): boolean {
  return state === null || state === undefined || state === flow.state;
}
