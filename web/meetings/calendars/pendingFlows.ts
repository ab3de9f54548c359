// The browser sign-ins this page started to connect a calendar, one per
// provider, each kept for ten minutes. A provider's callback is taken only
// for a flow that is still waiting: its state must be that flow's (a
// callback without a state is taken only while the provider's flow waits),
// and the flow is forgotten once taken, so a replayed callback finds nothing.
import { flowWaiting, stateFits, type PendingFlow } from "../../common/pendingFlow";
import type { CalendarProvider } from "../calendarTypes";

export type PendingFlows = Partial<Record<CalendarProvider, PendingFlow>>;

/** The flows with this provider's new one in place of any earlier one. */
export function withFlow(flows: PendingFlows, provider: CalendarProvider, state: string, now: number): PendingFlows {
  return { ...flows, [provider]: { state, startedAt: now } };
}

export function withoutFlow(flows: PendingFlows, provider: CalendarProvider): PendingFlows {
  const rest = { ...flows };
  delete rest[provider];
  return rest;
}

/**
 * Whether a callback for `provider` carrying `state` (or none) is taken, and
 * the flows left afterwards: a taken flow and any that ran out are dropped;
 * a refused callback leaves the waiting flow as it was.
 */
export function takeCallback(
  flows: PendingFlows,
  provider: CalendarProvider,
  state: string | null | undefined,
  now: number,
): { accepted: boolean; flows: PendingFlows } {
  const live: PendingFlows = {};
  for (const [key, flow] of Object.entries(flows) as [CalendarProvider, PendingFlow][]) if (flowWaiting(flow, now)) live[key] = flow;
  const flow = live[provider];
  // An empty state counts as none, as the URL router already has it.
  const accepted = flow !== undefined && stateFits(flow, state === "" ? null : state);
  return { accepted, flows: accepted ? withoutFlow(live, provider) : live };
}

/** The page's flows: they outlive a visit of the Calendars screen, not the page. */
let pageFlows: PendingFlows = {};

export const pendingCalendarFlows = {
  start(provider: CalendarProvider, state: string, now = Date.now()): void {
    pageFlows = withFlow(pageFlows, provider, state, now);
  },
  cancel(provider: CalendarProvider): void {
    pageFlows = withoutFlow(pageFlows, provider);
  },
  take(provider: CalendarProvider, state: string | null | undefined, now = Date.now()): boolean {
    const result = takeCallback(pageFlows, provider, state, now);
    pageFlows = result.flows;
    return result.accepted;
  },
};
