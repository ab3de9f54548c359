import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createPendingFlows,
  type FlowRules,
  oauthState,
  PENDING_FLOW_MS,
  type PendingFlows,
  type ProviderSignInState,
  providerSignIn,
  takeCallback,
  withFlow,
  withoutFlow,
} from "./pendingFlow";

const T = 1_000_000;
const minutes = (n: number) => n * 60_000;
// The calendars count an empty state as none; the task apps take it as a state.
const CALENDARS: FlowRules = { emptyStateIsNone: true };
const TASK_APPS: FlowRules = {};

const google = withFlow<string>({}, "google", "abc.desktop.google", T);
const both = withFlow(google, "outlook", "xyz.desktop.outlook", T);
const todoist = withFlow({}, "todoist", "s.desktop.todoist", T);

describe("taking a provider's callback", () => {
  it.each<[string, FlowRules, PendingFlows<string>, string, string | null | undefined, number, boolean, string[]]>([
    ["the waiting flow's state", CALENDARS, google, "google", "abc.desktop.google", T + 1000, true, []],
    ["another state", CALENDARS, google, "google", "forged.desktop.google", T + 1000, false, ["google"]],
    [
      "the other provider's state",
      CALENDARS,
      both,
      "google",
      "xyz.desktop.outlook",
      T + 1000,
      false,
      ["google", "outlook"],
    ],
    ["no state while the provider's flow waits", CALENDARS, google, "google", undefined, T + 1000, true, []],
    ["an empty state while the provider's flow waits (calendars)", CALENDARS, google, "google", "", T + 1000, true, []],
    ["no state for a provider with no flow", CALENDARS, google, "outlook", null, T + 1000, false, ["google"]],
    ["nothing started", CALENDARS, {}, "google", "abc.desktop.google", T, false, []],
    ["just before ten minutes", CALENDARS, google, "google", "abc.desktop.google", T + PENDING_FLOW_MS - 1, true, []],
    [
      "after ten minutes (the flow is dropped)",
      CALENDARS,
      google,
      "google",
      "abc.desktop.google",
      T + PENDING_FLOW_MS,
      false,
      [],
    ],
    ["after ten minutes, without a state", CALENDARS, google, "google", undefined, T + PENDING_FLOW_MS + 1, false, []],
    ["taking one leaves the other", CALENDARS, both, "outlook", "xyz.desktop.outlook", T + 5, true, ["google"]],
    ["nothing started (task apps)", TASK_APPS, {}, "todoist", "s.desktop.todoist", T, false, []],
    ["started, the same state", TASK_APPS, todoist, "todoist", "s.desktop.todoist", T, true, []],
    ["started, no state in the callback", TASK_APPS, todoist, "todoist", null, T, true, []],
    ["started, another state", TASK_APPS, todoist, "todoist", "forged.desktop.todoist", T, false, ["todoist"]],
    [
      "started for another provider",
      TASK_APPS,
      withFlow({}, "linear", "s.desktop.linear", T),
      "todoist",
      "s.desktop.linear",
      T,
      false,
      ["linear"],
    ],
    ["an empty state is a state (task apps)", TASK_APPS, todoist, "todoist", "", T, false, ["todoist"]],
    [
      "restarted: only the newest state",
      TASK_APPS,
      withFlow(withFlow({}, "linear", "old", T), "linear", "new", T),
      "linear",
      "old",
      T,
      false,
      ["linear"],
    ],
    ["cancelled", TASK_APPS, withoutFlow(withFlow({}, "linear", "s", T), "linear"), "linear", "s", T, false, []],
    [
      "just before ten minutes (task apps)",
      TASK_APPS,
      withFlow({}, "todoist", "s", T),
      "todoist",
      "s",
      T + PENDING_FLOW_MS - 1,
      true,
      [],
    ],
    [
      "after ten minutes (task apps)",
      TASK_APPS,
      withFlow({}, "todoist", "s", T),
      "todoist",
      "s",
      T + PENDING_FLOW_MS,
      false,
      [],
    ],
    [
      "after ten minutes, without a state (task apps)",
      TASK_APPS,
      withFlow({}, "todoist", "s", T),
      "todoist",
      undefined,
      T + minutes(30),
      false,
      [],
    ],
    [
      "restarted nine minutes in: ten minutes from the restart",
      TASK_APPS,
      withFlow(withFlow({}, "linear", "old", T), "linear", "new", T + minutes(9)),
      "linear",
      "new",
      T + minutes(18),
      true,
      [],
    ],
    [
      "the clock turned back before the start",
      TASK_APPS,
      withFlow({}, "todoist", "s", T),
      "todoist",
      "s",
      T - 1,
      false,
      [],
    ],
  ])("%s", (_, rules, flows, provider, state, now, accepted, left) => {
    const result = takeCallback(flows, provider, state, now, rules);
    expect(result.accepted).toBe(accepted);
    expect(Object.keys(result.flows).sort()).toEqual(left);
  });

  it("a replayed callback finds its flow gone", () => {
    const first = takeCallback(google, "google", "abc.desktop.google", T + 1);
    expect(first.accepted).toBe(true);
    expect(takeCallback(first.flows, "google", "abc.desktop.google", T + 2).accepted).toBe(false);
    expect(takeCallback(first.flows, "google", undefined, T + 2).accepted).toBe(false);
  });

  it("a newer flow of the same provider replaces the older state", () => {
    const renewed = withFlow(google, "google", "new.desktop.google", T + 10);
    expect(takeCallback(renewed, "google", "abc.desktop.google", T + 20).accepted).toBe(false);
    expect(takeCallback(renewed, "google", "new.desktop.google", T + 20).accepted).toBe(true);
  });
});

describe("a page's flows on the clock", () => {
  const START = Date.UTC(2026, 2, 14, 9, 30);
  /** Moves the fake clock to `ms` after the start. */
  const at = (ms: number) => vi.setSystemTime(START + ms);
  beforeEach(() => {
    vi.useFakeTimers({ now: START });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("takes one callback per sign-in, and a refused one leaves the sign-in waiting", () => {
    const flows = createPendingFlows();
    flows.start("google_tasks", "s1");
    expect(flows.take("google_tasks", "forged")).toBe(false);
    expect(flows.take("google_tasks", "s1")).toBe(true);
    expect(flows.take("google_tasks", "s1")).toBe(false);
  });

  it("a sign-in that ran out is forgotten: turning the clock back does not bring it back", () => {
    const flows = createPendingFlows();
    flows.start("ticktick", "s");
    at(PENDING_FLOW_MS);
    expect(flows.take("ticktick", "s")).toBe(false);
    at(minutes(1));
    expect(flows.take("ticktick", "s")).toBe(false);
  });

  it("keeps each page's rule for an empty state", () => {
    const calendars = createPendingFlows(CALENDARS);
    const taskApps = createPendingFlows(TASK_APPS);
    calendars.start("outlook", "s");
    taskApps.start("linear", "s");
    expect(taskApps.take("linear", "")).toBe(false);
    expect(calendars.take("outlook", "")).toBe(true);
    expect(taskApps.take("linear", "s")).toBe(true);
  });
});

describe("OAuth state", () => {
  it.each([
    ["google", 0.5, "i.desktop.google"],
    ["outlook", 0.25, "9.desktop.outlook"],
    ["todoist", 0.5, "i.desktop.todoist"],
  ] as const)("%s from the fraction %d", (provider, fraction, expected) => {
    expect(oauthState(provider, () => fraction)).toBe(expected);
  });

  it("draws again when the fraction gives no digits", () => {
    const fractions = [0, 0.5];
    expect(oauthState("linear", () => fractions.shift() ?? 0)).toBe("i.desktop.linear");
  });

  it.each(["google", "todoist"])("draws a fresh base-36 token from the secure source each time (%s)", (provider) => {
    const states = new Set(Array.from({ length: 50 }, () => oauthState(provider)));
    expect(states.size).toBe(50);
    for (const state of states) expect(state).toMatch(new RegExp(`^[0-9a-z]+\\.desktop\\.${provider}$`));
  });
});

describe("the account sign-in through the browser", () => {
  const FIVE_MINUTES = 5 * 60 * 1000;
  afterEach(() => providerSignIn.end());

  it.each<[string, number | null, number, ProviderSignInState]>([
    ["none started", null, 1000, "none"],
    ["at its start", 1000, 1000, "waiting"],
    ["five minutes in", 1000, 1000 + FIVE_MINUTES, "waiting"],
    ["just past five minutes", 1000, 1000 + FIVE_MINUTES + 1, "too-late"],
    ["the clock turned back before its start", 1000, 999, "too-late"],
  ])("%s", (_, startedAt, now, expected) => {
    if (startedAt !== null) providerSignIn.begin(startedAt);
    expect(providerSignIn.state(now)).toBe(expected);
  });

  it("is none again once it ends", () => {
    providerSignIn.begin(1000);
    providerSignIn.end();
    expect(providerSignIn.state(2000)).toBe("none");
  });
});
