// Sign-ins that this page started in the system browser and that wait for
// their "nemba" URL. A "nemba" URL can be opened by anything on the
// computer, so what it carries is taken only for a sign-in started here.
//
// Provider connections (calendars, task apps): one flow per provider, each
// waiting ten minutes. A callback is taken while its provider's flow waits,
// when it carries the state this page sent or no state at all (callback pages
// that do not pass the state on); a taken flow is forgotten, so a replayed
// callback finds nothing, and so is one that ran out. A callback with another
// state leaves the flow waiting: the real one may still come.
//
// The account sign-in (Google or Apple from the sign-in screen) has a rule of
// its own: one sign-in at a time, waiting five minutes; past that it is too
// late until it ends, so the screen can say so.
/** @internal */
export const PENDING_FLOW_MS = 10 * 60_000;

interface PendingFlow {
  state: string;
  startedAt: number;
}

/** Whether the flow still waits at `now`; a clock that went back counts as ran out. */
function flowWaiting(flow: PendingFlow | undefined, now: number): flow is PendingFlow {
  return flow !== undefined && now - flow.startedAt >= 0 && now - flow.startedAt < PENDING_FLOW_MS;
}

export interface FlowRules {
  /** Whether a callback's empty state counts as no state (else it is a state, which fits no flow). */
  emptyStateIsNone?: boolean;
}

export type PendingFlows<P extends string> = Readonly<Partial<Record<P, PendingFlow>>>;

/**
 * The flows with this provider's new one in place of any earlier one.
 * @internal
 */
export function withFlow<P extends string>(
  flows: PendingFlows<P>,
  provider: P,
  state: string,
  now: number,
): PendingFlows<P> {
  return { ...flows, [provider]: { state, startedAt: now } };
}

/** @internal */
export function withoutFlow<P extends string>(flows: PendingFlows<P>, provider: P): PendingFlows<P> {
  const rest: Partial<Record<P, PendingFlow>> = { ...flows };
  delete rest[provider];
  return rest;
}

/**
 * Whether a callback for `provider` carrying `state` (or none) is taken, and the flows left afterwards.
 * @internal
 */
export function takeCallback<P extends string>(
  flows: PendingFlows<P>,
  provider: P,
  state: string | null | undefined,
  now: number,
  rules: FlowRules = {},
): { accepted: boolean; flows: PendingFlows<P> } {
  const live: Partial<Record<P, PendingFlow>> = {};
  for (const [key, flow] of Object.entries(flows) as [P, PendingFlow][]) if (flowWaiting(flow, now)) live[key] = flow;
  const flow = live[provider];
  const given = state === "" && rules.emptyStateIsNone ? null : state;
  const accepted = flow !== undefined && (given === null || given === undefined || given === flow.state);
  return { accepted, flows: accepted ? withoutFlow(live, provider) : live };
}

/** One page's provider flows: they outlive a visit of the screen that started them, not the page. */
export function createPendingFlows<P extends string>(rules: FlowRules = {}) {
  let flows: PendingFlows<P> = {} as PendingFlows<P>;
  return {
    /** Remembers a sign-in started for the provider, replacing an earlier one. */
    start(provider: P, state: string, now = Date.now()): void {
      flows = withFlow(flows, provider, state, now);
    },
    cancel(provider: P): void {
      flows = withoutFlow(flows, provider);
    },
    /** Whether the callback belongs to a waiting sign-in; a taken one no longer waits. */
    take(provider: P, state: string | null | undefined, now = Date.now()): boolean {
      const result = takeCallback(flows, provider, state, now, rules);
      flows = result.flows;
      return result.accepted;
    },
  };
}

/** A random fraction from the secure source, with 53 bits like a double's mantissa. */
function secureFraction(): number {
  const [high, low] = crypto.getRandomValues(new Uint32Array(2));
  return ((high >>> 11) * 2 ** 32 + low) / 2 ** 53;
}

/** The state a connection's sign-in sends: "<base-36 token>.desktop.<provider>", the token being the fraction's digits after "0.". */
export function oauthState(provider: string, fraction: () => number = secureFraction): string {
  let token = "";
  while (!token) token = fraction().toString(36).slice(2);
  return `${token}.desktop.${provider}`;
}

const SIGN_IN_WAIT_MS = 5 * 60 * 1000;
let signInStartedAt: number | null = null;

/** "waiting" while the account sign-in started here may still finish; "too-late" once its time is up. */
export type ProviderSignInState = "none" | "waiting" | "too-late";

/** What the sign-in screen says when the browser comes back after the sign-in's time is up. */
export const SIGN_IN_TOO_LATE = "The sign-in took too long. Please try again.";

/** The account sign-in through the system browser; session tokens in an incoming URL are taken only while it waits. */
export const providerSignIn = {
  begin(now = Date.now()) {
    signInStartedAt = now;
  },
  state(now = Date.now()): ProviderSignInState {
    if (signInStartedAt === null) return "none";
    return now - signInStartedAt >= 0 && now - signInStartedAt <= SIGN_IN_WAIT_MS ? "waiting" : "too-late";
  },
  end() {
    signInStartedAt = null;
  },
};
